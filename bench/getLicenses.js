#!/usr/bin/env node
// Benchmark: getLicensesSync and getLicenses on a container of 10,000 licence keys (an answer
// of the stand-in) against JSON.parse of the same records as JSON text and against
// fast-xml-parser on the same answer as UTF-8. Interleaved rounds after a warm-up; figures are
// median ratios against JSON.parse measured in the same run.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { performance } = require('perf_hooks');
const { XMLParser } = require('fast-xml-parser');

const root = path.resolve(__dirname, '..');
const KEYS = Number(process.env.BENCH_KEYS || 10000);
const WARMUP = 5;
const ROUNDS = Number(process.env.BENCH_ROUNDS || 25);
const CONTAINER = '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E01}';

// A fresh registry naming the stand-in, and an answers folder holding the big answer.
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-bench-'));
const key = path.join(dir, 'registry', 'HKEY_LOCAL_MACHINE', 'Software', 'CORVANE', 'PLOVA', 'Global');
fs.mkdirSync(key, { recursive: true });
fs.writeFileSync(path.join(key, 'SharedPath.sz'),
  Buffer.from(path.join(root, 'build', 'kezron-sim') + '\0', 'utf16le'));
fs.mkdirSync(path.join(dir, 'answers'));
process.env.MOD_KEZ_REGISTRY = path.join(dir, 'registry');
process.env.KEZRON_SIM_ANSWERS = path.join(dir, 'answers');
delete process.env.KEZRON_SIM_LOG;

function escape(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// The records, in the stand-in's answer form: one element per field with a VALUE attribute.
const records = [];
for (let i = 0; i < KEYS; i++) {
  const n = String(i).padStart(5, '0');
  records.push({
    name: `Bulk Licence ${n}`, serialid: `BULK-6B1F0C2E-${n}`, displayname: `Bulk Licence ${n} & Co`,
    productfamily: 'Bulk', productversion: 3, type: 1, plugintype: '{7C1D5E3A-2B4F-4A6C-9E8D-1F2A3B4C5D6E}',
    statelog: 1, statephy: 1, validity: 0, validityact: 0, count: i % 10, timestep: 0, timeunit: 0,
    tkpz: `TK-${n}`, user: '', userpc: '', assignedto: 'Finance', path: `C:\\Licenses\\bulk-${n}.kzl`, pcname: 'WS-01',
  });
}
const xml = '<?xml version="1.0" encoding="UTF-8"?><get_list_objects_result><result ERRORCODE="0" TEXT="OK"/>' +
  records.map((r) => '<licensekey>' +
    Object.entries(r).map(([k, v]) => `<${k} VALUE="${escape(v)}"/>`).join('') + '</licensekey>').join('') +
  '</get_list_objects_result>';
fs.writeFileSync(path.join(dir, 'answers', 'get_list_objects.xml'), xml);
const json = JSON.stringify({ result: { exitcode: 0, errortext: 'OK' }, licenses: records });
const fxp = new XMLParser({ ignoreAttributes: false, attributeNamePrefix: '' });

const kez = require(root);
if (!kez.isAvailable()) throw new Error('the stand-in could not be loaded');
const args = { container: { id: CONTAINER } };
const check = kez.getLicensesSync(args);
if (check.licenses.length !== KEYS) throw new Error(`expected ${KEYS} keys, got ${check.licenses.length}`);

function time(fn) {
  const start = performance.now();
  fn();
  return performance.now() - start;
}

// One asynchronous call: its whole time and the time the JavaScript thread was busy with it
// (the dispatch and the completion that converts the result and calls back).
function timeAsync() {
  return new Promise((resolve) => {
    const start = performance.now();
    const elu = performance.eventLoopUtilization();
    kez.getLicenses((r) => {
      const busy = performance.eventLoopUtilization(elu).active;
      if (r.licenses.length !== KEYS) throw new Error('short answer');
      resolve({ total: performance.now() - start, busy });
    }, args);
  });
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

async function main() {
  const samples = { sync: [], json: [], fxp: [], asyncTotal: [], asyncBusy: [] };
  for (let round = 0; round < WARMUP + ROUNDS; round++) {
    const sync = time(() => kez.getLicensesSync(args));
    const parsed = time(() => JSON.parse(json));
    const other = time(() => fxp.parse(xml));
    const a = await timeAsync();
    if (round >= WARMUP) {
      samples.sync.push(sync);
      samples.json.push(parsed);
      samples.fxp.push(other);
      samples.asyncTotal.push(a.total);
      samples.asyncBusy.push(a.busy);
    }
  }
  const base = median(samples.json);
  const row = (label, xs) => console.log(`${label.padEnd(44)} ${(median(xs) / base).toFixed(2).padStart(7)}x`);
  console.log(`getLicenses on ${KEYS} licence keys, ${ROUNDS} interleaved rounds after ${WARMUP} warm-up rounds`);
  console.log('median time as a ratio of JSON.parse of the same records (1.00x)');
  row('JSON.parse of the records as JSON text', samples.json);
  row('getLicensesSync (the whole call)', samples.sync);
  row('fast-xml-parser on the answer as UTF-8', samples.fxp);
  row('getLicenses with a callback (call to callback)', samples.asyncTotal);
  row('getLicenses: JavaScript thread busy', samples.asyncBusy);
  fs.rmSync(dir, { recursive: true, force: true });
}

main();
