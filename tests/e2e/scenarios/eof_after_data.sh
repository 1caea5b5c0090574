# An entry decoded in full whose end then lies past the end of the file, and whose crc does not match: the
# installer shows "Unexpeted EOF" and no second box for the crc, deletes the file and ends with status 1. The
# file is cut while the dialog waits, after the scan has passed over the entry.
payload=$E2E_TMP/payload
mkdir "$payload"
echo "E2E data that ends too late" > "$payload/a.txt"
make_installer late --method lh0 --title "E2E Test" --dir 'C:\Late' -C "$payload" .
# The entry says 100 bytes more than its data and a wrong crc (its header crc made right again); 100 bytes of
# filler keep the end marker where the scan looks for it.
python3 - "$E2E_TMP/late.exe" "$(archive_offset)" <<'PY'
import struct, sys
path, start = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, 'rb').read())
size = struct.unpack_from('<H', data, start)[0]
header = data[start:start + size]
packed = struct.unpack_from('<I', header, 7)[0]
struct.pack_into('<I', header, 7, packed + 100)
struct.pack_into('<H', header, 21, struct.unpack_from('<H', header, 21)[0] ^ 0xFFFF)
place = 24
while True:
    ext = struct.unpack_from('<H', header, place)[0]
    if header[place + 2] == 0:
        crc_at = place + 3
        break
    place += ext
struct.pack_into('<H', header, crc_at, 0)
crc = 0
for byte in header:
    crc ^= byte
    for _ in range(8):
        crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
struct.pack_into('<H', header, crc_at, crc)
end = start + size + packed
open(path, 'wb').write(data[:start] + header + data[start + size:end] + b'\x55' * 100 + data[end:])
PY
start_installer "$E2E_TMP/late.exe"
drive wait "E2E Test" "$E2E_WINDOW_MS" 100 >/dev/null || fail "no dialog"
truncate -s -60 "$E2E_TMP/late.exe"
drive press "E2E Test" 1
expect_box "\"$(windows_path "$E2E_TMP/late.exe")\" Unexpeted EOF" >/dev/null
# The dialog waits behind the box, disabled, and is found there all the same.
drive gone "E2E Test" 0 100 2>/dev/null && fail "the dialog behind the box was not found"
screenshot eof-after-data
drive press "E2E Test" 1
# A second box would keep the installer from ending.
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
[ ! -e "$WINEPREFIX/drive_c/Late/a.txt" ] || fail "the file whose crc did not match stayed"
