// The order of a solid archive's entries: every folder first, then the files with similar ones side by side.
#pragma once
#include <vector>

#include "package/folder_scan.h"

// The folders keep the scan's order, which puts each one before the folders it holds; the files follow, so every
// folder is made before anything in it. (The installer's own "$" and "!" entries go in front of all of these: the
// packer says why.) Files of one kind come together (by extension, then name, the larger first), because in a solid
// archive each one matches best against the one before it.
std::vector<SourceItem> SolidOrder(std::vector<SourceItem> items);
