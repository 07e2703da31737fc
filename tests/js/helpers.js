// Shared set-up of the JavaScript tests: a fresh registry root and stand-in controls per test
// file, set before the module is loaded.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const simFolder = path.join(root, 'build', 'kezron-sim');

function utf16z(text) {
  return Buffer.from(text + '\0', 'utf16le');
}

// Writes a registry value file under the registry root.
function writeRegistryValue(registry, hive, keyPath, name, type, data) {
  const folder = path.join(registry, hive, ...keyPath.split('\\'));
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, `${name}.${type}`), data);
}

function writeSharedPath(registry, folder = simFolder) {
  writeRegistryValue(registry, 'HKEY_LOCAL_MACHINE', 'Software\\CORVANE\\PLOVA\\Global', 'SharedPath', 'sz',
    utf16z(folder));
}

// What every command document starts with, and a command element around its content.
const DECLARATION = '<?xml version="1.0" encoding="UTF-16" standalone="yes" ?>';
const command = (name, content) => `${DECLARATION}<${name}>${content}</${name}>`;
// The stand-in's demo data: the dongle target, the software target, the licence-key folder and
// the dongle plug-in type.
const DEMO = {
  DONGLE: '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E01}',
  SOFT: '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E02}',
  FOLDER: '{6B1F0C2E-5A3D-4E8B-9C71-2F4D8A6B3E03}',
  DONGLE_PLUGIN: '{7C1D5E3A-2B4F-4A6C-9E8D-1F2A3B4C5D6E}',
};
const INVALID = { result: { exitcode: -1, errortext: 'The incoming parameters are invalid.' } };
const NO_RESPONSE = 'The Kezron did not respond.';

// Prepares the environment of this test process: registry root, log file, answers folder.
// With `sharedPath` false the registry stays empty.
function setup({ sharedPath = true } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'modkez-test-'));
  const registry = path.join(dir, 'registry');
  const answers = path.join(dir, 'answers');
  const log = path.join(dir, 'sim.log');
  fs.mkdirSync(registry);
  fs.mkdirSync(answers);
  process.env.MOD_KEZ_REGISTRY = registry;
  process.env.KEZRON_SIM_LOG = log;
  process.env.KEZRON_SIM_ANSWERS = answers;
  if (sharedPath) writeSharedPath(registry);
  const calls = () => {
    if (!fs.existsSync(log)) return [];
    return fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
  };
  const clearLog = () => fs.rmSync(log, { force: true });
  const execs = () => calls().filter((c) => c.call === 'KezExec');
  const documents = () => execs().map((c) => c.document);
  return {
    dir,
    registry,
    answers,
    log,
    // Every logged entry-point call so far, the KezExec calls, and their documents.
    calls,
    clearLog,
    execs,
    documents,
    // Runs fn with a fresh log: its result and the documents it sent.
    sent(fn) {
      clearLog();
      const result = fn();
      return { result, docs: documents() };
    },
    answer(command, { xml, status, delay } = {}) {
      if (xml !== undefined) fs.writeFileSync(path.join(answers, `${command}.xml`), xml);
      if (status !== undefined) fs.writeFileSync(path.join(answers, `${command}.status`), String(status));
      if (delay !== undefined) fs.writeFileSync(path.join(answers, `${command}.delay`), String(delay));
    },
    clearAnswers() {
      for (const f of fs.readdirSync(answers)) fs.rmSync(path.join(answers, f));
    },
    load() {
      return require(root);
    },
  };
}

// Calls fn with a callback and resolves with the callback's arguments.
function viaCallback(fn, ...args) {
  return new Promise((resolve) => {
    const returned = fn((...cbArgs) => resolve({ args: cbArgs, returned }), ...args);
  });
}

module.exports = { DECLARATION, DEMO, INVALID, NO_RESPONSE, command, root, simFolder, setup, writeSharedPath, writeRegistryValue, utf16z, viaCallback };
