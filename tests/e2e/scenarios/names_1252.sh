# Names beyond ASCII in the default code page, 1252: the installer creates them as the host names them, where it
# used to store the host's UTF-8 bytes and create CafÃ©.txt.
expect_names_kept -- 'Café.txt' 'Ünïcødé/naïve.txt'
