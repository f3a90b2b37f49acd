// The skill window's and the combo windows' server side. On entering the
// field a character is told its skill sections (message 40, form 0, each
// with its value), the skills it may learn (message 40, form 1, their learn
// keys) and its learned skills (message 98 each). A skill learned (request
// 23) comes back at level 1, a level raised or chosen (request 18) with its
// new levels, the combo list request (34/0) with the finishes allowed
// (message 114, form 0); a combo's slots (13) and its finish (34/1) are
// logged. When the field comes back after a visual event, the client having
// dropped its character with them, the lists and every skill as the player
// has it now (learned and levelled in play) are told again. The world
// file's lines:
//
//   skill_sections ID VALUE...       the sections and their values (pairs)
//   skill_keys KEY...                the learn keys of the learnable skills
//   skill_learned SKILL_ID LEVEL LEARNED FLAG
//                                    a skill learned on entering: its level
//                                    in use, its learned level, its flag byte
//   combo_finishes FINISH...         the finishes (1-4) a combo may end with
//
// The skills of the "skills" line (the effects' attacks) are known at level
// 1, in use and learned, under the flags 1, 2, ... in their order, as that
// feature teaches them.
#pragma once
#include <cstdint>
#include <memory>

#include "tools/qmserver/hall_feature.h"

// What the other features may ask of the skills a character has learned.
class IHallSkills {
public:
    virtual ~IHallSkills() = default;
    // The skill learned under the flag byte and its level in use; false when
    // the character has learned none under it.
    virtual bool SkillUnderFlag(const CHallClient& c, uint8_t flag, uint32_t* skillId,
                                uint8_t* level) const = 0;
};

std::unique_ptr<CHallFeature> MakeSkillsFeature();
// The skills feature's learned skills (null for another feature).
IHallSkills* HallSkillsOf(CHallFeature* feature);
