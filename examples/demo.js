// A first walk through the module against the stand-in licence manager: is it there, the
// licence keys of its containers, and a transfer of one key from one container to another.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

// A fresh registry whose SharedPath names the stand-in that the build made.
const root = path.resolve(__dirname, '..');
const registry = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-demo-'));
const key = path.join(registry, 'HKEY_LOCAL_MACHINE', 'Software', 'CORVANE', 'PLOVA', 'Global');
fs.mkdirSync(key, { recursive: true });
fs.writeFileSync(path.join(key, 'SharedPath.sz'),
  Buffer.from(path.join(root, 'build', 'kezron-sim') + '\0', 'utf16le'));
process.env.MOD_KEZ_REGISTRY = registry;

const kez = require(root);

// The stand-in's demo containers (storage targets and licence-key folders).
const containers = [
  { id: '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E01}', name: 'Kezron dongle 10001' },
  { id: '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E02}', name: 'Local software licences' },
  { id: '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E03}', name: 'Licence-key folder C:\\Licenses' },
];

function table(rows, columns) {
  const widths = columns.map((c) => Math.max(c.length, ...rows.map((r) => String(r[c] ?? '').length)));
  const line = (cells) => cells.map((cell, i) => String(cell ?? '').padEnd(widths[i])).join('  ');
  console.log(line(columns));
  console.log(widths.map((w) => '-'.repeat(w)).join('  '));
  for (const r of rows) console.log(line(columns.map((c) => r[c])));
}

function showLicences(container) {
  const r = kez.getLicensesSync({ container: { id: container.id } });
  console.log(`\n${container.name} ${container.id}: exit code ${r.result.exitcode} (${r.result.errortext})`);
  if (r.licenses) table(r.licenses, ['name', 'serialid', 'displayname', 'productversion', 'count']);
}

function main() {
  const available = kez.isAvailable();
  console.log(`Licence manager available: ${available}`);
  if (!available) {
    console.log('Build first (npm install), so that build/kezron-sim holds the stand-in.');
    process.exit(1);
  }
  for (const c of containers) showLicences(c);

  const [from, to] = containers;
  const license = { name: 'R&D Tools', serialid: 'KZ-10001-0001', plugintype: '{7C1D5E3A-2B4F-4A6C-9E8D-1F2A3B4C5D6E}' };
  console.log(`\nTransferring "${license.name}" from ${from.name} to ${to.name} (on the thread pool) ...`);
  kez.transferLicense((r) => {
    console.log(`Transfer: exit code ${r.result.exitcode} (${r.result.errortext})`);
    showLicences(from);
    showLicences(to);
    fs.rmSync(registry, { recursive: true, force: true });
  }, { sourcecontainer: { id: from.id }, destinationcontainer: { id: to.id }, license });
}

main();
