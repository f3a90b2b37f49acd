// The premium item manager's notice: the notification window, and whether the
// events leave the player free to look at it.
#pragma once
#include "data/premium_item_mgr.h"

class CPremiumNoticeAdapter : public IPremiumNotice {
public:
    bool AddNotice(bool list0Grew, bool list1Grew, bool show) override;
    // Neither an event running nor the controls locked; no event manager is idle.
    bool IsEventIdle() override;
};

// The program's one (installed with the premium item manager).
CPremiumNoticeAdapter& ProgramPremiumNotice();
