// Entry extraction: one entry of the extract pass onto disk, with the overwrite policy, times and attributes.
#pragma once

// Writes the current entry below DestinationDir; false when the walk must end (ErrorFlag is then set).
bool ExtractCurrentEntry();
