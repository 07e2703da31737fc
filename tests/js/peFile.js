// Builds small Portable Executable files with or without a version resource, for the tests of
// the version readers.
'use strict';

// A PE32+ file with one .rsrc section holding a version resource. `fixed` false leaves the
// fixed record out; `version` false leaves the whole resource directory out.
function buildPe({ fileVersion = [1, 0], productVersion = [1, 0], fixed = true, version = true } = {}) {
  const fileAlign = 0x200;
  const rsrcRva = 0x1000;
  const rsrc = Buffer.alloc(0x200);
  if (version) {
    // Root directory: one id entry for RT_VERSION (16) pointing at the type directory.
    const dir = (at, id, target, isDir) => {
      rsrc.writeUInt16LE(0, at + 12); // named entries
      rsrc.writeUInt16LE(1, at + 14); // id entries
      rsrc.writeUInt32LE(id, at + 16);
      rsrc.writeUInt32LE(((isDir ? 0x80000000 : 0) | target) >>> 0, at + 20);
    };
    dir(0x00, 16, 0x18, true);
    dir(0x18, 1, 0x30, true);
    dir(0x30, 0x409, 0x48, false);
    const block = 0x58;
    const key = Buffer.from('VS_VERSION_INFO\0', 'utf16le');
    const headerLength = 6 + key.length; // 38, padded to 40
    const valueLength = fixed ? 52 : 0;
    const total = 40 + valueLength;
    rsrc.writeUInt32LE(rsrcRva + block, 0x48); // data RVA
    rsrc.writeUInt32LE(total, 0x4c);           // data size
    rsrc.writeUInt16LE(total, block);
    rsrc.writeUInt16LE(valueLength, block + 2);
    rsrc.writeUInt16LE(0, block + 4);
    key.copy(rsrc, block + 6);
    if (fixed) {
      const f = block + 40;
      rsrc.writeUInt32LE(0xfeef04bd, f);
      rsrc.writeUInt32LE(0x00010000, f + 4);
      rsrc.writeUInt32LE(((fileVersion[0] << 16) | fileVersion[1]) >>> 0, f + 8);
      rsrc.writeUInt32LE(0, f + 12);
      rsrc.writeUInt32LE(((productVersion[0] << 16) | productVersion[1]) >>> 0, f + 16);
      rsrc.writeUInt32LE(0, f + 20);
    }
    void headerLength;
  }

  const headers = Buffer.alloc(fileAlign);
  headers.write('MZ', 0, 'latin1');
  headers.writeUInt32LE(0x40, 0x3c);
  headers.write('PE\0\0', 0x40, 'latin1');
  const coff = 0x44;
  headers.writeUInt16LE(0x8664, coff);     // machine
  headers.writeUInt16LE(1, coff + 2);      // sections
  headers.writeUInt16LE(240, coff + 16);   // size of optional header (PE32+)
  headers.writeUInt16LE(0x22, coff + 18);  // characteristics
  const opt = coff + 20;
  headers.writeUInt16LE(0x20b, opt);       // PE32+
  headers.writeUInt32LE(0x1000, opt + 32); // section alignment
  headers.writeUInt32LE(fileAlign, opt + 36);
  headers.writeUInt32LE(0x2000, opt + 56); // size of image
  headers.writeUInt32LE(fileAlign, opt + 60); // size of headers
  headers.writeUInt32LE(16, opt + 108);    // number of data directories
  if (version) {
    headers.writeUInt32LE(rsrcRva, opt + 112 + 16); // resource directory
    headers.writeUInt32LE(rsrc.length, opt + 112 + 20);
  }
  const section = opt + 240;
  headers.write('.rsrc', section, 'latin1');
  headers.writeUInt32LE(rsrc.length, section + 8);  // virtual size
  headers.writeUInt32LE(rsrcRva, section + 12);     // virtual address
  headers.writeUInt32LE(rsrc.length, section + 16); // raw size
  headers.writeUInt32LE(fileAlign, section + 20);   // raw pointer
  return Buffer.concat([headers, rsrc]);
}

module.exports = { buildPe };
