#!/usr/bin/env node
// Benchmark of getLicenses on containers of 1,000 and 10,000 licence keys (100,000 with
// --large; its peak RSS is always measured): the stand-in answers from an answers folder, and every contender works on the same
// records: JSON.parse of them as JSON text, getLicensesSync, getLicenses with a callback,
// fast-xml-parser 5 on the same answer as UTF-8, and the floor: Xerces-C alone with an empty
// handler on the same answer as UTF-16 (bench/XercesFloor.cpp, in a process of its own that
// times its parses). Each round runs the contenders in a rotating order with a gc() before
// each; figures are medians of the rounds, as ratios of JSON.parse's median in the same run.
// Before timing, every contender's records are checked to be the same (the floor's answer to
// be the same text).
// Peak RSS rises are measured in fresh processes, one call each.
//
//   node --expose-gc bench/getLicenses.js [--large] [--keys=1000,10000] [--rounds=N]
//   node --expose-gc bench/getLicenses.js --calls=100000   (RSS over many calls)
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { performance } = require('perf_hooks');
const readline = require('readline');

const root = path.resolve(__dirname, '..');
const CONTAINER = '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E01}';
const ARGS = { container: { id: CONTAINER } };
const STAND_IN = path.join(root, 'build', 'kezron-sim', 'QRD', 'libkezapi64x.so');

const options = Object.fromEntries(process.argv.slice(2).filter((a) => a.startsWith('--'))
  .map((a) => { const [k, v] = a.slice(2).split('='); return [k, v === undefined ? true : v]; }));

if (typeof global.gc !== 'function') {
  // A gc() before each contender needs the flag; run again with it.
  const r = childProcess.spawnSync(process.execPath, ['--expose-gc', ...process.argv.slice(1)],
    { stdio: 'inherit' });
  process.exit(r.status === null ? 1 : r.status);
}

// ---- data ---------------------------------------------------------------------------------

function escape(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

// The records, mostly ASCII; every 10th has a Latin-1 and every 100th a non-Latin-1 text.
function makeRecords(keys) {
  const records = [];
  for (let i = 0; i < keys; i++) {
    const n = String(i).padStart(6, '0');
    const owner = i % 100 === 7 ? '東京 支店' : i % 10 === 3 ? 'Müller' : 'Finance';
    records.push({
      name: `Bulk Licence ${n}`, serialid: `BULK-6B1F0C2E-${n}`, displayname: `Bulk Licence ${n} & Co`,
      productfamily: 'Bulk', productversion: 3, type: 1, plugintype: '{7C1D5E3A-2B4F-4A6C-9E8D-1F2A3B4C5D6E}',
      statelog: 1, statephy: 1, validity: 0, validityact: 0, count: i % 10, timestep: 0, timeunit: 0,
      tkpz: `TK-${n}`, user: '', userpc: '', assignedto: owner, path: `C:\\Licenses\\bulk-${n}.kzl`, pcname: 'WS-01',
    });
  }
  return records;
}

function answerXml(records) {
  return '<?xml version="1.0" encoding="UTF-8"?><get_list_objects_result><result ERRORCODE="0" TEXT="OK"/>' +
    records.map((r) => '<licensekey>' +
      Object.entries(r).map(([k, v]) => `<${k} VALUE="${escape(v)}"/>`).join('') + '</licensekey>').join('') +
    '</get_list_objects_result>';
}

// A fresh registry naming the stand-in, and an answers folder holding the answer (written
// again for each size).
function makeFolder(keys, dir = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-bench-'))) {
  const key = path.join(dir, 'registry', 'HKEY_LOCAL_MACHINE', 'Software', 'CORVANE', 'PLOVA', 'Global');
  fs.mkdirSync(key, { recursive: true });
  fs.writeFileSync(path.join(key, 'SharedPath.sz'),
    Buffer.from(path.join(root, 'build', 'kezron-sim') + '\0', 'utf16le'));
  fs.mkdirSync(path.join(dir, 'answers'), { recursive: true });
  const records = makeRecords(keys);
  const xml = answerXml(records);
  fs.writeFileSync(path.join(dir, 'answers', 'get_list_objects.xml'), xml);
  const json = JSON.stringify({ result: { exitcode: 0, errortext: 'OK' }, licenses: records });
  fs.writeFileSync(path.join(dir, 'records.json'), json);
  return { dir, xml, json };
}

function useFolder(dir) {
  process.env.MOD_KEZ_REGISTRY = path.join(dir, 'registry');
  process.env.KEZRON_SIM_ANSWERS = path.join(dir, 'answers');
  delete process.env.KEZRON_SIM_LOG;
}

// ---- the same records from every contender -------------------------------------------------

// Records as sorted JSON texts of their fields, in a sorted list: the answer's order and the
// order of the fields within a record are no part of the comparison.
function canonical(list) {
  return list.map((r) => JSON.stringify(Object.keys(r).sort().map((k) => [k, r[k]]))).sort();
}

function fromFastXmlParser(parsed, typed) {
  let keys = parsed.get_list_objects_result.licensekey;
  if (!Array.isArray(keys)) keys = keys === undefined ? [] : [keys];
  return keys.map((k) => Object.fromEntries(Object.entries(k).map(([name, field]) =>
    [name, typed.has(name) ? Number(field.VALUE) : field.VALUE])));
}

function checkSameRecords(kez, fxp, json, keys) {
  const expected = JSON.parse(json);
  const typed = new Set(Object.keys(expected.licenses[0] || {})
    .filter((k) => typeof expected.licenses[0][k] === 'number'));
  const want = canonical(expected.licenses);
  assert.strictEqual(want.length, keys);
  const sync = kez.getLicensesSync(ARGS);
  assert.deepStrictEqual({ ...sync.result }, expected.result, 'getLicensesSync result record');
  assert.deepStrictEqual(canonical(sync.licenses), want, 'getLicensesSync records');
  assert.deepStrictEqual(canonical(fromFastXmlParser(fxp(), typed)), want, 'fast-xml-parser records');
  return new Promise((resolve) => kez.getLicenses((r) => {
    assert.deepStrictEqual(canonical(r.licenses), want, 'getLicenses records');
    resolve();
  }, ARGS));
}

// ---- timing -------------------------------------------------------------------------------

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

function timeSync(fn) {
  const start = performance.now();
  const r = fn();
  const ms = performance.now() - start;
  if (r === undefined) throw new Error('no result');
  return ms;
}

// One call with a callback: call to callback, and the time the JavaScript thread was held by
// it (the dispatch, the conversion, the callback and the worker's clean-up after it, which has
// run by the time the immediate queued from the callback runs).
function timeCallback(kez, keys) {
  return new Promise((resolve) => {
    const elu = performance.eventLoopUtilization();
    const start = performance.now();
    kez.getLicenses((r) => {
      const total = performance.now() - start;
      if (r.licenses.length !== keys) throw new Error('short answer');
      setImmediate(() => resolve({ total, held: performance.eventLoopUtilization(elu).active }));
    }, ARGS);
  });
}

async function timeRounds(kez, data, keys, warmUp, rounds) {
  const { XMLParser } = require('fast-xml-parser');
  const parser = new XMLParser({ ignoreAttributes: false, attributeNamePrefix: '' });
  const contenders = [
    ['json', () => ({ json: timeSync(() => JSON.parse(data.json)) })],
    ['sync', () => ({ sync: timeSync(() => kez.getLicensesSync(ARGS)) })],
    ['callback', async () => { const t = await timeCallback(kez, keys); return { total: t.total, held: t.held }; }],
    ['fxp', () => ({ fxp: timeSync(() => parser.parse(data.xml)) })],
  ];
  await checkSameRecords(kez, () => parser.parse(data.xml), data.json, keys);
  const samples = { json: [], sync: [], total: [], held: [], fxp: [] };
  const floor = await startFloor(data);
  if (floor.failure === null) {
    contenders.push(['floor', async () => {
      const ms = await floor.parse();
      return ms === null ? {} : { floor: ms };
    }]);
    samples.floor = [];
  }
  for (let round = 0; round < warmUp + rounds; round++) {
    for (let i = 0; i < contenders.length; i++) {
      const [, run] = contenders[(round + i) % contenders.length];
      global.gc();
      const got = await run();
      if (round >= warmUp)
        for (const [k, v] of Object.entries(got)) samples[k].push(v);
    }
  }
  floor.end();
  // A floor that failed in any round gives no figure, not even from its earlier rounds.
  if (floor.failure !== null) delete samples.floor;
  const m = Object.fromEntries(Object.entries(samples).map(([k, v]) => [k, median(v)]));
  return { ...m, floorFailure: floor.failure };
}

// A helper program of bench/, built into build/ on first use and after a change to its
// source; null when it cannot be built.
function builtTool(sourceName, toolName, libraries) {
  const tool = path.join(root, 'build', toolName);
  const source = path.join(__dirname, sourceName);
  if (!fs.existsSync(tool) || fs.statSync(tool).mtimeMs < fs.statSync(source).mtimeMs) {
    const c = childProcess.spawnSync('c++', ['-O2', '-std=c++17', source, ...libraries, '-o', tool],
      { stdio: 'inherit' });
    if (c.status !== 0) return null;
  }
  return tool;
}

// The stand-in's answer to the same request, timed alone in a process of its own.
function timeStandIn(dir, rounds) {
  const tool = builtTool('StandInTime.cpp', 'bench-standin-time', ['-ldl']);
  if (tool === null) return null;
  const r = childProcess.spawnSync(tool, [STAND_IN, 'get_list_objects', '2', String(rounds)], {
    env: { ...process.env, KEZRON_SIM_ANSWERS: path.join(dir, 'answers') }, encoding: 'utf8',
  });
  if (r.status !== 0) return null;
  const [median, , first] = r.stdout.trim().split(' ').map(Number);
  return { median, first };
}

// Xerces-C alone on the answer file, kept running in a process of its own that parses it once
// per request and times that itself: its start, the file's reading and the requests are no
// part of a time. Its failure is null while it answers times; otherwise it says why the floor
// is not measured: it could not be built or started, it ended, or it answered something other
// than a positive number of milliseconds. Once it has failed it is asked nothing more.
async function startFloor(data) {
  const failed = (failure) => ({ failure, parse: async () => null, end() {} });
  const flags = childProcess.spawnSync('pkg-config', ['--cflags', '--libs', 'xerces-c'], { encoding: 'utf8' });
  const tool = builtTool('XercesFloor.cpp', 'bench-xerces-floor',
    flags.status === 0 ? flags.stdout.trim().split(/\s+/).filter(Boolean) : ['-lxerces-c']);
  if (tool === null) return failed('it could not be built (no C++ compiler or Xerces-C?)');
  const child = childProcess.spawn(tool, [path.join(data.dir, 'answers', 'get_list_objects.xml')],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  let exit = null;
  const exited = new Promise((resolve) => child.on('close', (code, signal) => {
    exit = signal ? `killed by ${signal}` : `exit status ${code}`;
    resolve();
  }));
  child.on('error', () => {}); // seen as the end of its output
  child.stdin.on('error', () => {}); // a request to a floor that has ended: the same
  const lines = readline.createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const next = async () => { const { value, done } = await lines.next(); return done ? null : value; };
  // Why it answered no time; the status of its end when it has ended (or does so soon).
  const why = async (line, when = '') => {
    if (line !== null) return `it answered ${JSON.stringify(line)}`;
    await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 1000).unref())]);
    return `it ended${when}${exit === null ? '' : `, ${exit}`}`;
  };
  const ready = await next();
  if (ready === null) return failed(await why(null, ' before it was ready'));
  // The same answer: as long in UTF-16 as the text the stand-in answers from.
  assert.strictEqual(ready, `ready ${data.xml.length}`, 'Xerces floor answer');
  const floor = {
    failure: null,
    // The time of one parse in ms, or null when the floor failed (now or before).
    async parse() {
      if (floor.failure !== null) return null;
      child.stdin.write('\n');
      const line = await next();
      const ms = line === null ? NaN : Number(line);
      if (ms > 0 && Number.isFinite(ms)) return ms;
      floor.failure = await why(line);
      child.kill();
      return null;
    },
    end() { child.stdin.end(); },
  };
  return floor;
}

// ---- peak RSS of one call in a fresh process ----------------------------------------------

function statusKb(field) {
  const m = fs.readFileSync('/proc/self/status', 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
  return m ? Number(m[1]) : NaN;
}

// Child: one call; prints the rise of the peak RSS above the RSS before the call, in kB.
function rssChild(contender, dir) {
  let run;
  if (contender === 'json') {
    const text = fs.readFileSync(path.join(dir, 'records.json'), 'utf8');
    run = () => JSON.parse(text);
  } else {
    useFolder(dir);
    const kez = require(root);
    if (!kez.isAvailable()) throw new Error('the stand-in could not be loaded');
    run = () => kez.getLicensesSync(ARGS);
  }
  global.gc();
  global.gc();
  let reset = true;
  try { fs.writeFileSync('/proc/self/clear_refs', '5'); } catch { reset = false; }
  const before = statusKb('VmRSS');
  const peakBefore = statusKb('VmHWM');
  const result = run();
  const peak = statusKb('VmHWM');
  if (result === undefined) throw new Error('no result');
  process.stdout.write(`${reset ? peak - before : Math.max(0, peak - peakBefore)}\n`);
}

function rssRise(contender, dir) {
  const r = childProcess.spawnSync(process.execPath,
    ['--expose-gc', __filename, `--rss-child=${contender}`, `--dir=${dir}`], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`RSS child ${contender} failed: ${r.stderr}`);
  return Number(r.stdout.trim()) / 1024;
}

// ---- RSS over many calls ------------------------------------------------------------------

async function rssOverCalls(calls) {
  const data = makeFolder(100);
  useFolder(data.dir);
  const kez = require(root);
  if (!kez.isAvailable()) throw new Error('the stand-in could not be loaded');
  console.log(`RSS over ${calls} calls on 100 licence keys (sync and callback forms alternating)`);
  const step = Math.max(1, Math.floor(calls / 10));
  for (let i = 1; i <= calls; i++) {
    if (i % 2) kez.getLicensesSync(ARGS);
    else await new Promise((resolve) => kez.getLicenses(() => resolve(), ARGS));
    if (i % step === 0) {
      global.gc();
      const mu = process.memoryUsage();
      console.log(`  after ${String(i).padStart(7)} calls: RSS ${(mu.rss / 1048576).toFixed(1)} MB ` +
        `(JavaScript heap ${(mu.heapTotal / 1048576).toFixed(1)} MB)`);
    }
  }
  fs.rmSync(data.dir, { recursive: true, force: true });
}

// ---- main ---------------------------------------------------------------------------------

const fmt = (x, d = 2) => x.toFixed(d).padStart(8);

async function main() {
  if (options['rss-child']) return rssChild(options['rss-child'], options.dir);
  if (options.calls) return rssOverCalls(Number(options.calls));

  const sizes = options.keys ? String(options.keys).split(',').map(Number)
    : options.large || process.env.BENCH_LARGE ? [1000, 10000, 100000] : [1000, 10000];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-bench-'));
  makeFolder(0, dir);
  useFolder(dir);
  const kez = require(root);
  console.log('getLicenses against JSON.parse of the same records and fast-xml-parser 5 on the same answer');
  console.log('each round runs the contenders in rotating order with a gc() before each, on the same data;');
  console.log('figures are medians of the rounds as ratios of JSON.parse\'s median in this run;');
  console.log('all contenders were checked to return the same records first');
  // Peak RSS is measured at 100,000 keys too, with or without its timing (one call each).
  for (const keys of [...new Set([...sizes, 1000, 10000, 100000])].sort((a, b) => a - b)) {
    const timed = sizes.includes(keys);
    const rounds = Number(options.rounds || (keys >= 100000 ? 5 : 25));
    const warmUp = keys >= 100000 ? 1 : 5;
    const data = makeFolder(keys, dir);
    if (!kez.isAvailable()) throw new Error('the stand-in could not be loaded');
    const rss = { json: [], sync: [] };
    for (let i = 0; i < 3; i++) for (const c of ['json', 'sync']) rss[c].push(rssRise(c, data.dir));
    const rssJson = median(rss.json);
    const rssSync = median(rss.sync);

    if (timed) {
      const m = await timeRounds(kez, data, keys, warmUp, rounds);
      const standIn = timeStandIn(data.dir, rounds);
      console.log(`\n${keys.toLocaleString('en')} licence keys: ${rounds} rounds after ${warmUp} warm-up rounds`);
      console.log(`${''.padEnd(64)} ${'ms'.padStart(8)} ${'x JSON'.padStart(8)}`);
      const row = (label, ms) => console.log(`${label.padEnd(64)} ${fmt(ms)} ${fmt(ms / m.json)}`);
      row('JSON.parse of the records as JSON text', m.json);
      row('getLicensesSync (the whole call)', m.sync);
      row('getLicenses with a callback: call to callback', m.total);
      row('getLicenses with a callback: JavaScript thread held (+clean-up)', m.held);
      row('fast-xml-parser 5 on the same answer as UTF-8', m.fxp);
      if (m.floor === undefined) console.log(`Xerces-C alone on the same answer: not measured (${m.floorFailure})`);
      else row('Xerces-C alone on the same answer, empty handler (the floor)', m.floor);
      console.log(`getLicensesSync is ${(m.fxp / m.sync).toFixed(2)}x faster than fast-xml-parser 5` +
        (m.floor === undefined ? '' : ` and takes ${(m.sync / m.floor).toFixed(2)}x the floor's time`));
      if (standIn === null) console.log("stand-in's answer alone: not measured (no C++ compiler?)");
      else console.log(`stand-in's answer to the same request, timed alone: ${standIn.median.toFixed(2)} ms, ` +
        `${(100 * standIn.median / m.sync).toFixed(1)}% of getLicensesSync (its first call, which reads ` +
        `the answer file: ${standIn.first.toFixed(2)} ms)`);
    } else {
      console.log(`\n${keys.toLocaleString('en')} licence keys: not timed in this run (--large times 100,000 too)`);
    }
    console.log(`peak RSS rise of one call in a fresh process (median of 3): JSON.parse ${rssJson.toFixed(1)} MB, ` +
      `getLicensesSync ${rssSync.toFixed(1)} MB = ${(rssSync / rssJson).toFixed(2)}x`);
  }
  fs.rmSync(dir, { recursive: true, force: true });
}

main().catch((e) => { console.error(e); process.exit(1); });
