/*
 * Parses the world file's recipe lines into one list, which feeds both the packed table offered to
 * clients and the lookups behind learning and cooking. Start must run first, since it fills that
 * list and packs the table; EnterField then announces the table's checksum, and Request serves the
 * table and the cookbook requests. Learn trades a recipe item in the bag for an entry in the
 * character's set of known dishes, and Cook accepts only dishes in that set. Bags belong to the
 * shared IHallBags object, while known dishes live here, keyed by character name and book.
 */
#include "tools/qmserver/hall_cooking.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/cooking_recipe_mgr.h"
#include "net/handlers/meta_tables.h"
#include "net/handlers/pastime_messages.h"
#include "net/packet_reader.h"
#include "tools/qmserver/hall_items.h"
#include "tools/qmserver/server_hall.h"
#include "tools/qmserver/server_tables.h"
#include "tools/qmserver/server_world.h"

namespace {

constexpr uint8_t kRequestPastime = 78, kCategoryCooking = 3, kCookingRequestTables = 15;
constexpr uint32_t kMaxId = 0xFFFFFFFEu, kMaxAmount = 65535, kMaxIngredients = 10;

struct Recipe {
    uint32_t book = 0, item = 0, dish = 0, cost = 0, sortKey = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ingredients;
    std::string dishName;
};

// True only for a non-empty word made of digits alone. ReadRecipe uses it to tell where the
// ingredient pairs stop and the name starts.
bool IsCookingNumber(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// BOOK RECIPE_ITEM DISH COST SORT_KEY, the (ingredient, amount) pairs, then
// the dish's name.
bool ReadRecipe(const CWorldLine& line, Recipe* recipe) {
    // The recipe passed in must be fresh, because ingredients and name words are appended to it.
    // On false it may be half filled, so callers drop it.
    const std::vector<std::string>& a = line.args;
    // Eight words is the least that can work: five fixed numbers, one ingredient pair and one word
    // of name.
    if (a.size() < 8) return false;
    if (!ReadServerNumber(a[0], 2, &recipe->book) || recipe->book == 0 ||
        !ReadServerNumber(a[1], kMaxId, &recipe->item) || !ReadServerNumber(a[2], kMaxId, &recipe->dish) ||
        !ReadServerNumber(a[3], kMaxId, &recipe->cost) || !ReadServerNumber(a[4], kMaxId, &recipe->sortKey))
        return false;
    size_t n = 5;
    // Pairs are read until a word is not a number. With "1 500 600 10 1 700 2 Fish Soup", n starts
    // at 5, takes 700 and 2, and stops at 7 on "Fish"; the rest becomes "Fish Soup".
    for (; n + 1 < a.size() && IsCookingNumber(a[n]); n += 2) {
        uint32_t id = 0, amount = 0;
        if (!ReadServerNumber(a[n], kMaxId, &id) || id == 0 ||
            !ReadServerNumber(a[n + 1], kMaxAmount, &amount) || amount == 0)
            return false;
        recipe->ingredients.emplace_back(id, amount);
    }
    // A number left at n is one without a partner, as in a line ending "700 2 800", and the line
    // is refused. It follows that a dish's name cannot begin with an all-digit word, though later
    // words may be digits.
    if (recipe->ingredients.empty() || recipe->ingredients.size() > kMaxIngredients || n >= a.size() ||
        IsCookingNumber(a[n]))
        return false;
    for (; n < a.size(); ++n) recipe->dishName += (recipe->dishName.empty() ? "" : " ") + a[n];
    return recipe->dishName.size() <= CServerWorld::MAX_NAME;
}

// The table's rows: a row's first cell, then its 39 cells.
std::vector<std::vector<std::string>> TableRows(const std::vector<Recipe>& recipes) {
    std::vector<std::vector<std::string>> rows;
    for (const Recipe& r : recipes) {
        // Every cell starts as an empty string, so columns not set below, including those of
        // unused ingredient pairs, stay empty.
        std::vector<std::string> cells(CCookRecipeMgr::COLUMN_COUNT);
        cells[0] = "recipe";
        cells[CCookRecipeMgr::COLUMN_KEY_B] = std::to_string(r.item);
        cells[CCookRecipeMgr::COLUMN_SKILL] = "0";
        // Pair n fills two neighbouring columns, so the third ingredient (n = 2) goes to the first
        // ingredient column plus 4 and its amount to plus 5. The limit of ten pairs in ReadRecipe
        // keeps this within 20 columns.
        for (size_t n = 0; n < r.ingredients.size(); ++n) {
            cells[size_t(CCookRecipeMgr::COLUMN_FIRST_INGREDIENT) + 2 * n] =
                std::to_string(r.ingredients[n].first);
            cells[size_t(CCookRecipeMgr::COLUMN_FIRST_INGREDIENT) + 2 * n + 1] =
                std::to_string(r.ingredients[n].second);
        }
        cells[CCookRecipeMgr::COLUMN_KIND] = std::to_string(r.book);
        cells[CCookRecipeMgr::COLUMN_COST] = std::to_string(r.cost);
        cells[CCookRecipeMgr::COLUMN_SORT_KEY] = std::to_string(r.sortKey);
        cells[CCookRecipeMgr::COLUMN_KEY_A] = std::to_string(r.dish);
        rows.push_back(std::move(cells));
    }
    return rows;
}

// A text of the requests: [u8 length][bytes with their terminating 0].
std::string CountedText(CPacketReader& body) {
    // The text is cut at its first 0 byte, so a length of 4 with "600" and its terminator gives
    // "600". A body that is too short is not reported here: callers must test body.Failed() before
    // using the result.
    const uint8_t length = body.GetByte();
    std::string text(length, '\0');
    body.GetBytes(text.data(), length);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

class CCookingFeature : public CHallFeature {
public:
    explicit CCookingFeature(IHallBags* bags) : m_bags(bags) {}

    std::vector<std::string> Keywords() const override { return {"recipe"}; }
    bool CheckLine(const CWorldLine& line, std::string* reason) const override {
        Recipe recipe;
        if (ReadRecipe(line, &recipe)) return true;
        *reason =
            "recipe BOOK RECIPE_ITEM DISH COST SORT_KEY INGREDIENT AMOUNT... NAME (book 1 or 2, 1 to 10 "
            "ingredients, amounts 1 to 65535, a name of at most 20 bytes)";
        return false;
    }
    void Start(CServerHall& hall) override {
        for (const CWorldLine* line : hall.World().LinesOf("recipe")) {
            Recipe recipe;
            // CheckLine keeps nothing of what it parses, so the lines are parsed again here.
            if (ReadRecipe(*line, &recipe)) m_recipes.push_back(recipe);
        }
        if (m_recipes.empty()) return;
        m_table = PackServerTable(TableRows(m_recipes));
        // Without a packed table the recipes go too, so nothing can be learned or cooked that
        // clients were never told of.
        if (m_table.zlib.empty()) m_recipes.clear();
    }
    void EnterField(CServerHall& hall, CHallClient& c) override {
        if (!m_table.zlib.empty()) hall.Send(c, WriteMetaTableList({{COOK_RECIPE_TABLE, m_table.crc}}));
    }

    // Known dishes are keyed by name, so without this a new character taking the same name would
    // inherit them.
    void Deleted(const std::string& name) override { m_books.erase(name); }

    Taken Request(CServerHall& hall, CHallClient& c, uint8_t code, CPacketReader& body) override {
        if (code == kCookingRequestTables) return ServeServerTable(hall, c, body, COOK_RECIPE_TABLE, m_table);
        // The category byte is read only when the code is 78, because the test stops at the first
        // mismatch. Other categories get Taken::No.
        if (code != kRequestPastime || body.GetByte() != kCategoryCooking) return Taken::No;
        const uint8_t sub = body.GetByte();
        const uint8_t book = body.GetByte();
        // Every cooking request starts with these two bytes, so one check covers both; each case
        // checks again after reading its own fields.
        if (body.Failed()) return Taken::CutShort;
        const std::string name = "78/3/" + std::to_string(sub);
        switch (sub) {
            case 0: {
                const uint8_t slot = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                Learn(hall, c, name, book, slot);
                return Taken::Yes;
            }
            case 1: {
                const std::string dish = CountedText(body);
                if (body.Failed()) return Taken::CutShort;
                // The dish id arrives as decimal text, and text that does not start with a number
                // converts to 0. erase returns how many entries it removed, which tells a known
                // dish from an unknown one in a single step.
                const bool known =
                    m_books[c.name][book].erase(uint32_t(std::strtoul(dish.c_str(), nullptr, 10))) > 0;
                if (known)
                    hall.LogRequest(c, name, "forgets dish " + dish);
                else
                    hall.Refuse(c, name, CHallRule::NothingThere, "knows no dish " + dish);
                return Taken::Yes;
            }
            case 2:
                hall.LogRequest(c, name, "book " + std::to_string(book));
                SendBook(hall, c, book);
                return Taken::Yes;
            case 4: {
                const std::string dish = CountedText(body);
                const uint8_t count = body.GetByte();
                if (body.Failed()) return Taken::CutShort;
                Cook(hall, c, name, book, uint32_t(std::strtoul(dish.c_str(), nullptr, 10)), count);
                return Taken::Yes;
            }
            // Beginning and ending are only logged and leave no state behind, so request 4 does
            // not depend on a 3 having come before it.
            case 3:
            case 5:
                hall.LogRequest(c, name, sub == 3 ? "begins cooking" : "ends cooking");
                return Taken::Yes;
            default:
                hall.Refuse(c, name, CHallRule::NotServed, "cooking has no request " + name);
                return Taken::Yes;
        }
    }

private:
    // The key is a pointer to a member, so one search serves both the recipe item (Learn) and the
    // dish (Cook). If several lines match within a book, the first in the list wins. The returned
    // pointer stays valid because the list does not change after Start.
    const Recipe* FindBy(uint32_t Recipe::*key, uint32_t value, uint32_t book) const {
        for (const Recipe& r : m_recipes)
            if (r.*key == value && r.book == book) return &r;
        return nullptr;
    }

    void SendBook(CServerHall& hall, CHallClient& c, uint8_t book) {
        // Indexing creates an empty set for a character or book not seen before, so an empty list
        // is sent instead of nothing. The set yields the ids in ascending order without
        // duplicates.
        const std::set<uint32_t>& dishes = m_books[c.name][book];
        hall.Send(c, WriteCookbookList(book, std::vector<uint32_t>(dishes.begin(), dishes.end())));
    }

    void Learn(CServerHall& hall, CHallClient& c, const std::string& name, uint8_t book, uint8_t slot) {
        if (!m_bags) return;
        CHallBag* bag = &m_bags->BagOf(c);
        if (!CheckBagSlot(hall, c, *bag, name, slot)) return;
        // The iterator is used without a test against end(), which relies on CheckBagSlot having
        // returned true only for a filled slot.
        auto item = bag->find(slot);
        const Recipe* recipe = FindBy(&Recipe::item, item->second.itemId, book);
        if (!recipe) {
            hall.Refuse(c, name, CHallRule::SlotHoldsOther,
                        "bag slot " + std::to_string(slot) + " holds " + item->second.name +
                            ", no recipe of book " + std::to_string(book));
            return;
        }
        hall.LogRequest(c, name,
                        "learns dish " + std::to_string(recipe->dish) + " from slot " + std::to_string(slot));
        m_books[c.name][book].insert(recipe->dish);
        // One item of the stack is used up. Erasing invalidates the iterator, so everything needed
        // from the item has been read before this point.
        if (--item->second.count == 0) bag->erase(item);
        m_bags->SendSlot(hall, c, slot);
        SendBook(hall, c, book);
    }

    void Cook(CServerHall& hall, CHallClient& c, const std::string& name, uint8_t book, uint32_t dish,
              uint8_t count) {
        const Recipe* recipe = FindBy(&Recipe::dish, dish, book);
        const std::string what = "dish " + std::to_string(dish);
        if (!recipe || !m_bags) {
            hall.Refuse(c, name, CHallRule::NothingThere, "book " + std::to_string(book) + " has no " + what);
            return;
        }
        if (!m_books[c.name][book].count(dish)) {
            hall.Refuse(c, name, CHallRule::SkillNotLearned, c.name + " has not learned " + what);
            return;
        }
        // Zero batches would need zero of each ingredient and pass the check below, so they are
        // refused here.
        if (count == 0) {
            hall.Refuse(c, name, CHallRule::AmountBelowOne, "0 of " + what);
            return;
        }
        CHallBag& bag = m_bags->BagOf(c);
        // Stacks of the same item are added up over the whole bag. For amount 3 and count 4 the
        // need is 12, which slots of 7 and 5 meet together. The product cannot overflow: 65535
        // times 255 is far below the 32-bit limit.
        for (const auto& [id, amount] : recipe->ingredients) {
            uint32_t held = 0;
            for (const auto& [slot, item] : bag)
                if (item.itemId == id) held += item.count;
            if (held < amount * count) {
                hall.Refuse(c, name, CHallRule::AmountAboveHeld,
                            std::to_string(amount * count) + " of item " + std::to_string(id) + " for " +
                                what + " where the bag holds " + std::to_string(held));
                return;
            }
        }
        // The ingredients leave the bag and the dishes need room: a stack of
        // the dish with room, else a free slot; without it nothing is cooked.
        CHallBag after = bag;
        std::set<uint32_t> changed;
        for (const auto& [id, amount] : recipe->ingredients) {
            uint32_t left = amount * count;
            // Stacks are drained in slot order. With 12 to take from slots of 7 and 5, the first
            // gives 7 and is erased, leaving 5 for the second. erase returns the next iterator,
            // which keeps the walk valid.
            for (auto it = after.begin(); it != after.end() && left > 0;) {
                if (it->second.itemId != id) {
                    ++it;
                    continue;
                }
                const uint32_t taken = std::min<uint32_t>(left, it->second.count);
                left -= taken;
                it->second.count = uint16_t(it->second.count - taken);
                changed.insert(it->first);
                it = it->second.count == 0 ? after.erase(it) : std::next(it);
            }
        }
        // The dish goes in after the ingredients come out, so a slot they emptied can hold it even
        // if the bag was full. Each batch yields one dish.
        const int32_t slot = PutIntoBag(after, dish, recipe->dishName, count);
        if (slot < 0) {
            hall.Refuse(c, name, CHallRule::BagFull, "no room in the bag for dish " + std::to_string(dish));
            return;
        }
        bag = std::move(after);
        changed.insert(uint32_t(slot));
        hall.LogRequest(c, name,
                        "cooks " + std::to_string(count) + " of dish " + std::to_string(dish) +
                            " into slot " + std::to_string(slot));
        // The set holds each touched slot once, even when the dish lands in a slot just emptied,
        // and sending waits until the real bag has been replaced.
        for (uint32_t s : changed) m_bags->SendSlot(hall, c, s);
    }

    // Not owned, and may be null: Learn then does nothing and Cook refuses.
    IHallBags* m_bags;
    std::vector<Recipe> m_recipes;
    CServerTable m_table;
    // Entries stay after a client leaves, until the dish is forgotten or the character deleted.
    std::map<std::string, std::map<uint8_t, std::set<uint32_t>>> m_books;  // by character, by book
};

}  // namespace

std::unique_ptr<CHallFeature> MakeCookingFeature(IHallBags* bags) {
    return std::make_unique<CCookingFeature>(bags);
}
