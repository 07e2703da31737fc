#!/usr/bin/env node
// Benchmark of the attached-computer list at 300 and 3,000 stored entries: getAttachedComputersSync
// (the whole list), one removeAttachedComputerSync by a listed id and one
// modifyAttachedComputerSync of a listed entry by its id (both build every stored entry too),
// against JavaScript reading the same files (readdirSync of the Targets key and readFileSync of
// each entry's N.sz and D.sz) as the baseline. The entries live in a scratch registry; each has
// an IPv4 literal host of its own, so no name lookup waits. Each round runs the four in a
// rotating order; the removed and the edited entry are written back afterwards, untimed.
// Figures are medians of the rounds, per entry and as multiples of the baseline in the same
// run; the growth from 300 to 3,000 is the ratio of the times per entry (about 1 when the cost
// is linear, about 10 when it grows with the square of the list). Every list is checked to
// hold every stored entry, every removal to have removed only its entry, and every edit to have
// rewritten its entry and removed none.
//
//   node bench/attachedComputers.js [--rounds=11,7]   (rounds at 300 and at 3,000 entries)
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { performance } = require('perf_hooks');

const root = path.resolve(__dirname, '..');
const LOCAL_ID = '{00000000-0000-0000-0100-000000000000}';

const options = Object.fromEntries(process.argv.slice(2).filter((a) => a.startsWith('--'))
  .map((a) => { const [k, v] = a.slice(2).split('='); return [k, v === undefined ? true : v]; }));
const [rounds300, rounds3000] = options.rounds ? String(options.rounds).split(',').map(Number) : [11, 7];
const SIZES = [
  { entries: 300, rounds: rounds300, warmUp: 2 },
  { entries: 3000, rounds: rounds3000, warmUp: 1 },
];

// ---- the stored entries ----------------------------------------------------------------

const registry = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-bench-attached-'));
process.env.MOD_KEZ_REGISTRY = registry;
const targets = path.join(registry, 'HKEY_CURRENT_USER', 'Software', 'Corvane', 'QRD', 'Vintrel', 'Targets');

const utf16z = (text) => Buffer.from(text + '\0', 'utf16le');
// Entry i: its id, its host (distinct for every i below 65,536) and its display name.
const entry = (i) => ({
  id: `{E0000000-1111-4111-8111-${String(i).padStart(12, '0')}}`,
  host: `127.3.${i >> 8 & 255}.${i & 255}`,
  displayname: `entry ${i}`,
});

function writeEntry(i) {
  const { id, host, displayname } = entry(i);
  fs.mkdirSync(path.join(targets, id), { recursive: true });
  fs.writeFileSync(path.join(targets, id, 'N.sz'), utf16z(`${host}:4410`));
  fs.writeFileSync(path.join(targets, id, 'D.sz'), utf16z(displayname));
}

// The first 300 entries are the same at both sizes: the list grows by entries 300 to 2,999.
function storeEntries(n) {
  for (let i = fs.existsSync(targets) ? fs.readdirSync(targets).length : 0; i < n; i++) writeEntry(i);
  assert.strictEqual(fs.readdirSync(targets).length, n);
}

// Every stored entry, by its id, with its host, port and display name; the local machine last.
function checkList(list, n) {
  const local = list.computers.at(-1);
  assert.strictEqual(local && local.id, LOCAL_ID, 'the local machine is listed last');
  const got = list.computers.slice(0, -1).map((c) => JSON.stringify([c.id, c.name, c.port, c.displayname])).sort();
  const want = Array.from({ length: n }, (_, i) => entry(i))
    .map((e) => JSON.stringify([e.id, e.host, 4410, e.displayname])).sort();
  assert.deepStrictEqual(got, want, 'the list holds every stored entry');
}

// ---- timing ------------------------------------------------------------------------------

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

function timed(fn) {
  const start = performance.now();
  const r = fn();
  return { ms: performance.now() - start, r };
}

function timeRounds(kez, { entries: n, rounds, warmUp }) {
  storeEntries(n);
  const removed = Math.floor(n / 2);
  const removedId = entry(removed).id;
  const edited = Math.floor(n / 3);
  let listed = false;
  const contenders = [
    ['list', () => {
      const { ms, r } = timed(() => kez.getAttachedComputersSync());
      checkList(r, n);
      listed = true;
      return ms;
    }],
    ['remove', () => {
      assert.ok(listed, 'the removed id has been listed');
      const { ms } = timed(() => kez.removeAttachedComputerSync({ computer: { id: removedId } }));
      assert.deepStrictEqual([fs.readdirSync(targets).length, fs.existsSync(path.join(targets, removedId))],
        [n - 1, false], 'the removal removed its entry and no other');
      writeEntry(removed);
      return ms;
    }],
    ['modify', () => {
      assert.ok(listed, 'the edited id has been listed');
      const { id, host } = entry(edited);
      const { ms, r } = timed(() => kez.modifyAttachedComputerSync({ computer: { id, name: host, displayname: 'edited' } }));
      assert.deepStrictEqual(r, { computer: { port: 4410, name: host, displayname: 'edited', id } });
      assert.deepStrictEqual([fs.readdirSync(targets).length, fs.readFileSync(path.join(targets, id, 'D.sz'))],
        [n, utf16z('edited')], 'the edit rewrote its entry and removed none');
      writeEntry(edited);
      return ms;
    }],
    ['baseline', () => timed(() => {
      let bytes = 0;
      for (const id of fs.readdirSync(targets)) {
        bytes += fs.readFileSync(path.join(targets, id, 'N.sz')).length;
        bytes += fs.readFileSync(path.join(targets, id, 'D.sz')).length;
      }
      return bytes;
    }).ms],
  ];
  const samples = { list: [], remove: [], modify: [], baseline: [] };
  // Round 0 starts with the list, so the removal's id has been listed before it.
  for (let round = 0; round < warmUp + rounds; round++) {
    for (let i = 0; i < contenders.length; i++) {
      const [name, run] = contenders[(round + i) % contenders.length];
      const ms = run();
      if (round >= warmUp) samples[name].push(ms);
    }
  }
  return Object.fromEntries(Object.entries(samples).map(([k, v]) => [k, median(v)]));
}

// ---- main --------------------------------------------------------------------------------

const ROWS = [
  ['baseline', 'JavaScript reading the same files (the baseline)'],
  ['list', 'getAttachedComputersSync (the whole list)'],
  ['remove', 'removeAttachedComputerSync of one entry by its listed id'],
  ['modify', 'modifyAttachedComputerSync of one entry by its listed id'],
];
const fmt = (x, d = 2) => x.toFixed(d).padStart(10);

function main() {
  const kez = require(root);
  console.log('The attached-computer list against JavaScript reading the same files (readdirSync of Targets,');
  console.log('readFileSync of each N.sz and D.sz); each round runs the four in rotating order on the same');
  console.log('stored entries, the removed and the edited entry written back after them, untimed; figures are');
  console.log('medians of the rounds; every list was checked to hold every stored entry');
  const perEntry = {};
  for (const size of SIZES) {
    const m = timeRounds(kez, size);
    const n = size.entries;
    console.log(`\n${n.toLocaleString('en')} stored entries: ${size.rounds} rounds` +
      (size.warmUp ? ` after ${size.warmUp} warm-up round${size.warmUp === 1 ? '' : 's'}` : ', no warm-up round'));
    console.log(`${''.padEnd(58)} ${'ms'.padStart(10)} ${'µs/entry'.padStart(10)} ${'x baseline'.padStart(10)}`);
    perEntry[n] = {};
    for (const [k, label] of ROWS) {
      perEntry[n][k] = m[k] / n;
      console.log(`${label.padEnd(58)} ${fmt(m[k])} ${fmt(1000 * m[k] / n)} ${fmt(m[k] / m.baseline)}`);
    }
  }
  const [small, large] = SIZES.map((s) => s.entries);
  console.log(`\ngrowth from ${small.toLocaleString('en')} to ${large.toLocaleString('en')} entries: ` +
    'time per entry at the larger size / at the smaller');
  console.log('(about 1: linear; about 10: the cost grows with the square of the list)');
  for (const [k, label] of ROWS) console.log(`${label.padEnd(58)} ${fmt(perEntry[large][k] / perEntry[small][k])}`);
}

try {
  main();
} finally {
  fs.rmSync(registry, { recursive: true, force: true });
}
