// Reading a whole data file through the file layer, for the loaders that take
// a file's bytes at once (pictures, models, trails, map and event files). A
// file the file layer refuses shows its box alone: the loader adds its own
// box only for a file that is not there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How reading a whole data file went.
//   Missing: the file did not open. ReadDataFile has been through the file
//            layer's boxes (its retry question, or why a pack entry did not
//            inflate); ReadDataFileIfPresent has shown nothing. Either way
//            the loader shows its own box when it has one.
//   Refused: the file opened but was refused (too long, cut short; for
//            ReadDataFileIfPresent also a file that is there but does not
//            open, such as a pack entry that does not inflate); the file
//            layer has shown its box already and the loader shows none.
//   Read:    out holds the file.
enum class DataFileRead { Missing, Refused, Read };

// True when the pack (while it is used) or the disk holds the file.
bool DataFileExists(const char* path);

// Opens a file through the file layer (the pack while it is used, else the
// disk) and reads it whole; fromPack, when given, tells where it came from.
// A file of more than maxBytes (each kind of file has its own largest size)
// is Refused with the read-error box "... / size" before it is read.
// out is empty unless the file was Read.
DataFileRead ReadDataFile(const char* path, std::vector<uint8_t>& out, uint32_t maxBytes,
                          bool* fromPack = nullptr);

// The same for a file that may be absent: Missing, without any box, when
// neither the pack nor the disk holds it; a file that is there but does not
// open is Refused (the file layer has said why).
DataFileRead ReadDataFileIfPresent(const std::string& path, std::vector<uint8_t>& out, uint32_t maxBytes,
                                   bool* fromPack = nullptr);

// The largest input file the tools and the writers of data files take (a text
// form, a picture, a file to pack): longer than any data file the game reads,
// so a longer one is a mistake (a wrong name, a device) and is refused before
// it is read.
inline constexpr size_t INPUT_FILE_MAX = size_t(256) << 20;

// Reads such an input file whole from the disk; false (out empty) when it
// cannot be read or is longer than INPUT_FILE_MAX.
bool ReadInputFile(std::string_view path, std::vector<uint8_t>& out);
