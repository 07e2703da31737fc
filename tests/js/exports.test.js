// The exports object: every function under its name and its "Sync" twin, nothing else.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { setup } = require('./helpers');

const env = setup();
const kez = env.load();

const withTwin = [
  'abortTask', 'getLicenses', 'deleteOffline', 'getOfflineTransferableLks', 'deleteLicenseKey',
  'upgradeLicenseKey', 'downgradeLicenseKey', 'transferLicense', 'getUpgradeInfo', 'getVersionInfo',
  'getFileVersionInfoForPxt', 'getMatchingLicenseKey', 'getLicenseMetadata',
  'getContainers', 'createContainer', 'renameContainer', 'deleteContainer', 'getTargetInfo',
  'getTargetLkDemand', 'getLoadFromTargetInfo', 'getLoadIntoTargetInfo', 'closeTarget', 'getAddColumns',
  'getAddInMenus', 'getTargetOcxParam', 'sendTargetOcxParam', 'initializePlugins', 'getComputerRights',
  'setComputerRights', 'checkComputer', 'getInstalledSoftware', 'openSession',
  'getProtocolEntries', 'deleteProtocolEntries', 'search',
  'getHistory', 'putHistory', 'addToHistory', 'removeFromHistory', 'reportGetConfig',
  'reportSetConfig', 'reportGetEntries', 'getReportEntriesAsXML', 'reportManual',
  'networkGetConfig', 'getStatisticData', 'getUsedFiles',
  'xml2knownComputers', 'knownComputers2Xml', 'removeAllAttachedComputers', 'getAttachedComputers',
  'getLocalMachineInfo', 'addAttachedComputer', 'modifyAttachedComputer', 'removeAttachedComputer',
  'stopAttachedComputersNotifications', 'stopUsbNotifications',
];
const withoutTwin = ['isAvailable', 'startAttachedComputersNotifications', 'startUsbNotifications'];

test('exports the 117 functions, each twin a distinct function', () => {
  const expected = [...withoutTwin, ...withTwin, ...withTwin.map((n) => `${n}Sync`)].sort();
  assert.deepStrictEqual(Object.keys(kez).sort(), expected);
  assert.strictEqual(expected.length, 117);
  for (const name of Object.keys(kez)) assert.strictEqual(typeof kez[name], 'function', name);
  for (const name of withTwin) assert.notStrictEqual(kez[name], kez[`${name}Sync`]);
  for (const name of ['isAvailable', 'startAttachedComputersNotifications', 'startUsbNotifications'])
    assert.strictEqual(kez[`${name}Sync`], undefined);
});

// The module's function index, in its order.
const index = ['isAvailable', 'xml2knownComputers', 'removeAllAttachedComputers', 'openSession',
  'getAttachedComputers', 'getLocalMachineInfo', 'addAttachedComputer', 'abortTask',
  'modifyAttachedComputer', 'removeAttachedComputer', 'getComputerRights', 'setComputerRights',
  'knownComputers2Xml', 'startAttachedComputersNotifications', 'stopAttachedComputersNotifications',
  'getLoadIntoTargetInfo', 'getLoadFromTargetInfo', 'getContainers', 'createContainer',
  'renameContainer', 'deleteContainer', 'getLicenses', 'deleteOffline', 'getOfflineTransferableLks',
  'deleteLicenseKey', 'upgradeLicenseKey', 'downgradeLicenseKey', 'transferLicense', 'getUpgradeInfo',
  'getAddInMenus', 'getTargetOcxParam', 'sendTargetOcxParam', 'initializePlugins', 'getHistory',
  'reportGetConfig', 'networkGetConfig', 'reportSetConfig', 'reportGetEntries',
  'getReportEntriesAsXML', 'reportManual', 'getStatisticData', 'getUsedFiles', 'putHistory',
  'removeFromHistory', 'addToHistory', 'getVersionInfo', 'getFileVersionInfoForPxt', 'checkComputer',
  'getProtocolEntries', 'search', 'deleteProtocolEntries', 'getInstalledSoftware', 'getTargetInfo',
  'getTargetLkDemand', 'closeTarget', 'getMatchingLicenseKey', 'getAddColumns', 'getLicenseMetadata',
  'startUsbNotifications', 'stopUsbNotifications'];

test('functions are exported in the order of the index, each followed by its twin', () => {
  const expected = [];
  for (const name of index) {
    if (!(name in kez)) continue;
    expected.push(name);
    if (withTwin.includes(name)) expected.push(`${name}Sync`);
  }
  assert.deepStrictEqual(Object.keys(kez), expected);
});

test('require of the package returns the add-on itself', () => {
  assert.strictEqual(require('../..'), require('../../build/Mod_Kez.node'));
});
