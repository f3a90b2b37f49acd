// qmmodel's swing-trail kind ("mtd"): the effects' own layout of the file.
#pragma once

void AddMtdModelKind();
