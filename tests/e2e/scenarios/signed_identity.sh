# An installer with its whole identity (UTF-8 names, highestAvailable, version information, its own icon) signed
# afterwards with osslsigncode: the signature verifies, pefile reads the identity, mksfx test passes, and Wine
# installs it unattended.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Tarnwick E2E Signer' -addext extendedKeyUsage=codeSigning \
  -keyout "$E2E_TMP/key.pem" -out "$E2E_TMP/cert.pem" >/dev/null 2>&1 || fail "no test certificate"
convert -size 256x256 xc:'#2040C0' -define icon:auto-resize=256,48,32,16 "$E2E_TMP/app.ico"
payload=$E2E_TMP/payload
mkdir -p "$payload/Ωmega"
echo "signed" > "$payload/Ωmega/naïve 日本.txt"
make_installer identity --title "E2E Test" --dir 'C:\Signed' --auto-start --check-word --codepage utf-8 \
  --elevation highest --icon "$E2E_TMP/app.ico" --version-info 'ProductName=Tëst App' \
  --version-info FileVersion=1.2.3.4 --version-info 'CompanyName=Tarnwick' -C "$payload" .
osslsigncode sign -certs "$E2E_TMP/cert.pem" -key "$E2E_TMP/key.pem" -n 'Tëst App' \
  -in "$E2E_TMP/identity.exe" -out "$E2E_TMP/signed.exe" >/dev/null || fail "signing failed"
osslsigncode verify -CAfile "$E2E_TMP/cert.pem" -in "$E2E_TMP/signed.exe" >"$E2E_TMP/verify.log" 2>&1 ||
  fail "the signature does not verify: $(tail -n 3 "$E2E_TMP/verify.log")"
"$MKSFX" test "$E2E_TMP/signed.exe" >/dev/null || fail "mksfx test fails on the signed installer"
/usr/bin/python3 - "$E2E_TMP/signed.exe" <<'PY' || fail "pefile reads another identity"
import pefile, sys
pe = pefile.PE(sys.argv[1])
strings = {k.decode(): v.decode() for t in pe.FileInfo[0] if t.Key == b'StringFileInfo'
           for s in t.StringTable for k, v in s.entries.items()}
manifest = [l.data.struct for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == 24
            for n in e.directory.entries for l in n.directory.entries][0]
text = pe.get_data(manifest.OffsetToData, manifest.Size)
sys.exit(0 if strings == {'ProductName': 'Tëst App', 'FileVersion': '1.2.3.4', 'CompanyName': 'Tarnwick'}
         and b'level="highestAvailable"' in text and b'>UTF-8</activeCodePage>' in text
         and pe.OPTIONAL_HEADER.CheckSum == pe.generate_checksum() else 1)
PY
start_installer "$E2E_TMP/signed.exe"
status=0; installer_status || status=$?
expect_equal "exit status" "$status" 1
diff -r "$payload" "$WINEPREFIX/drive_c/Signed" >&2 || fail "the signed installer installed another tree"
