// Cooking: the recipe table the client reads (its table messages, 24) and
// the cookbook's requests (request 78, category 3). The world file's lines
//
//   recipe BOOK RECIPE_ITEM DISH COST SORT_KEY INGREDIENT AMOUNT [INGREDIENT AMOUNT]... NAME
//
// (book 1 cooking, 2 preparation; up to ten ingredients; the dish's name as
// the bag shows it) make the rows of
// "Manufactures_Cook.meta", announced when a character enters the field and
// sent when asked for. Learning (78/3/0: book, bag slot) takes the recipe
// item from the bag and adds the dish to the character's book; the list
// (78/3/2) and every change answer with the book's dishes (message 36/3);
// forgetting (78/3/1) drops a dish; cooking (78/3/3 begin, 78/3/4 dish and
// count, 78/3/5 end) takes the ingredients of that many batches from the
// bag and puts the dishes into it, when the bag holds enough.
#pragma once
#include <memory>

#include "tools/qmserver/hall_feature.h"

class IHallBags;

std::unique_ptr<CHallFeature> MakeCookingFeature(IHallBags* bags);
