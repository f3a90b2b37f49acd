// The game scene's one-to-one chat as the windows reach it, for tests of the
// windows that open a chat with a name.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base_object.h"
#include "ui/game_scene_windows.h"

namespace uitest {

// The commands the chat is given, (code, name) each.
struct RecordingChat : IOneToOneChat {
    std::vector<std::pair<int32_t, std::string>> calls;
    bool OnCommand(int32_t code, const char* name) override {
        calls.emplace_back(code, name ? name : "");
        return true;
    }
    bool OnServerChat(const char*, uint8_t, const char*) override { return false; }
};

// A stand-in game scene that offers the chat: kind 0, to be put under the
// main manager.
struct ChatScene : CBaseObject, IOneToOneChatHost {
    ChatScene() { SetKindId(0); }
    RecordingChat chat;
    IOneToOneChat* GetOneToOneChat() override { return &chat; }
};

}  // namespace uitest
