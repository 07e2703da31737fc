// Package entry: the exports object of the native add-on, unchanged.
'use strict';
module.exports = require('./build/Mod_Kez.node');
