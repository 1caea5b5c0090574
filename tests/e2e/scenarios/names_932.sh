# Shift_JIS names whose second bytes are 0x5C, the backslash, on a Japanese system (Wine's code page 932 under a
# Japanese locale): 機能 ends with such a byte (0x94 0x5C) and so does ソ (0x83 0x5C); neither splits its name.
LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 expect_names_kept --codepage 932 -- '機能/表.txt' 'ソフト.txt'
