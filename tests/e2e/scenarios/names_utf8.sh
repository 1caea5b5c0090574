# Names that no ANSI code page holds together, in UTF-8: the manifest makes UTF-8 the installer's code page, and
# Wine creates the names as they were written.
expect_names_kept --codepage utf-8 -- 'Ωmega ünd 日本語.txt' '日本語/naïve.txt'
