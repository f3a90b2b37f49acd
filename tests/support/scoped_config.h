// The program's configuration as a test found it, put back when the test
// ends: a test that moves the client to another server (the world's port
// and address) or changes a switch leaves the next test the same settings.
#pragma once
#include "core/config.h"

namespace qmtest {

class ScopedConfig {
public:
    ScopedConfig() : m_saved(g_config) {}
    ~ScopedConfig() { g_config = m_saved; }
    ScopedConfig(const ScopedConfig&) = delete;
    ScopedConfig& operator=(const ScopedConfig&) = delete;

private:
    CConfig m_saved;
};

}  // namespace qmtest
