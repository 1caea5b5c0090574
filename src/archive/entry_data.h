// The data step of one entry: decoding it into the output sink, or passing over it, and positioning the
// archive at the next header either way.
#pragma once

// Decodes the current entry's data from the archive position into the output sink (failures inside the
// decoding do not return), then moves the position to the end of the data by the compressed size, as
// SkipEntryData does; false after a report when that position cannot be reached.
bool DecodeEntryData();
// Moves the archive position past the current entry's data; false after a report.
bool SkipEntryData();
