// Creating the folders along an output path.
#pragma once

// Creates every folder that path names in front of a '/', shortest first; the part after the last '/' is
// never created. Only prefixes that fit a 516-byte buffer (the size of an output path) are created.
void CreateFolders(const char* path);
