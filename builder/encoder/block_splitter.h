// Cuts a token stream into blocks where its statistics change, each within the block size limit.
#pragma once
#include <cstddef>
#include <vector>

#include "encoder/lzh_stream.h"

// The end (token index) of each block, the last one count. The cuts minimise the blocks' estimated coded size,
// headers included: first among cuts every unit tokens, then each moved in steps of fine tokens.
std::vector<size_t> SplitBlocks(const Token* tokens, size_t count, size_t unit, size_t fine);
