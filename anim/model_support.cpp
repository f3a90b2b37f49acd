#include "anim/model_support.h"

#include "core/util.h"
#include "data/data_file_read.h"
#include "graphics/direct3d.h"
#include "platform/paths.h"

uint32_t LoadModelTexture(const std::string& folder, const std::string& fileName) {
    if (!g_pDirect3D || fileName.empty()) return 0;
    // The file's own name, read as the file layer reads it.
    const std::string base(plat::LastPathComponent(fileName));
    const size_t dot = base.find_last_of('.');
    const std::string title = dot == std::string::npos ? base : base.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : base.substr(dot + 1);
    // A name from the model file that would step out of the folder names nothing.
    std::string path = plat::PathInside(folder, title + "." + extension);
    StrToUpper(path.data());
    if (path.empty() || !DataFileExists(path.c_str())) return 0;
    return g_pDirect3D->LoadTexture(path.c_str(), 16, 0, 0, -1, -1, 0);
}

void ReleaseModelTexture(uint32_t& id) {
    if (id && g_pDirect3D) g_pDirect3D->ReleaseTexture(id);
    id = 0;
}

CTextureResource* GetModelTexture(uint32_t id) {
    return id && g_pDirect3D ? g_pDirect3D->GetTexture(id) : nullptr;
}
