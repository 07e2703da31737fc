// A first walk through the module against the stand-in licence manager: is it there, its
// containers, the licence keys of each, a transfer of one key, and the history of computers.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

// A fresh registry whose SharedPath names the stand-in that the build made.
const root = path.resolve(__dirname, '..');
const registry = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-demo-'));
const key = path.join(registry, 'HKEY_LOCAL_MACHINE', 'Software', 'Corvane', 'PLOVA', 'Global');
fs.mkdirSync(key, { recursive: true });
fs.writeFileSync(path.join(key, 'SharedPath.sz'),
  Buffer.from(path.join(root, 'build', 'kezron-sim') + '\0', 'utf16le'));
process.env.MOD_KEZ_REGISTRY = registry;

const kez = require(root);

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
  const listed = kez.getContainersSync({ computer: { name: 'localhost' } });
  console.log(`\nContainers of this computer: exit code ${listed.result.exitcode} (${listed.result.errortext})`);
  table(listed.containers, ['id', 'displayname', 'path', 'type']);
  const containers = listed.containers.map((c) => ({ id: c.id, name: c.displayname }));
  for (const c of containers) showLicences(c);

  // R&D Tools moves from the dongle to the local software licences.
  const from = containers.find((c) => c.name === 'Kezron dongle 10001');
  const to = containers.find((c) => c.name === 'Local software licences');
  const license = { name: 'R&D Tools', serialid: 'KZ-10001-0001', plugintype: '{7C1D5E3A-2B4F-4A6C-9E8D-1F2A3B4C5D6E}' };
  console.log(`\nTransferring "${license.name}" from ${from.name} to ${to.name} (on the thread pool) ...`);
  kez.transferLicense((r) => {
    console.log(`Transfer: exit code ${r.result.exitcode} (${r.result.errortext})`);
    showLicences(from);
    showLicences(to);
    const history = kez.getHistory();
    console.log(`\nComputers the licence manager has met: exit code ${history.result.exitcode}`);
    table(history.pclist || [], ['source']);
    fs.rmSync(registry, { recursive: true, force: true });
  }, { sourcecontainer: { id: from.id }, destinationcontainer: { id: to.id }, license });
}

main();
