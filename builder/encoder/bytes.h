// The byte buffer that data and archives travel in, through every room of the builder.
#pragma once
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;
