// Entry point of the client.
#include "app/autopilot.h"
#include "app/globals.h"
#include "core/application.h"
#include "platform/command_line.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    // The standard streams, the arguments and the global factories are set up in this order before
    // RunApplication starts; its result becomes the exit status.
    plat::KeepStandardStreams();
    plat::SetCommandLineArgs(argc, argv);
    InstallGlobalFactories();
    return AutopilotExitStatus(RunApplication());
}
