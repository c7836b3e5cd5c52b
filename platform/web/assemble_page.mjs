// Makes the page, one file that asks for nothing else, from its parts: the
// shell (shell.html), the script emscripten linked and its WebAssembly.
// The WebAssembly goes in as base64 in a data block, which the script never
// parses; the shell's {{{ PROGRAM }}} and {{{ SCRIPT }}} mark where the two
// go. The hashes of the page's inline scripts are then written into its
// Content-Security-Policy, in place of the word 'script-hashes', so that
// those scripts, and no other, run. Fails unless the shell has each mark
// and that word once, when a script loads from elsewhere, and when the
// shell holds a character outside ASCII.
//
// The page is ASCII throughout, the linked script's other characters
// written as JavaScript escapes (\u2715): a browser decodes and parses a
// page of ASCII as 8-bit text, and a single other character, even in the
// last script, makes it decode the page, its data block too, as 16-bit
// text, several times slower.
// Usage: node assemble_page.mjs SHELL.html SCRIPT.js PROGRAM.wasm PAGE.html

import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const [shellFile, scriptFile, programFile, pageFile] = process.argv.slice(2);

// `page` with `mark`, which it must hold once, replaced by `text`.
function fill(page, mark, text) {
  if (page.split(mark).length !== 2) throw new Error(`${shellFile}: not one ${mark} in it`);
  return page.replace(mark, () => text);
}

// `text` with each UTF-16 unit outside ASCII as a \u escape, which means
// the same in a string, a template, a regular expression or a comment.
const asciiOnly = text => text.replace(/[^\x00-\x7f]/g, unit => `\\u${unit.charCodeAt(0).toString(16).padStart(4, '0')}`);

const script = asciiOnly(readFileSync(scriptFile, 'utf8'));
if (/<\/script/i.test(script)) throw new Error(`${scriptFile}: it would end its script element`);
let page = readFileSync(shellFile, 'utf8');
if (/[^\x00-\x7f]/.test(page)) throw new Error(`${shellFile}: a character outside ASCII`);
page = fill(page, '{{{ PROGRAM }}}', readFileSync(programFile).toString('base64'));
page = fill(page, '{{{ SCRIPT }}}', script);

// A script element without a type, or with JavaScript's, is run; any other
// is a data block.
const scripts = [...page.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)];
const hashes = scripts.filter(([, attributes]) => !/\btype\s*=\s*"(?!text\/javascript")/.test(attributes))
  .map(([, attributes, body]) => {
    if (/\bsrc\s*=/.test(attributes)) throw new Error(`${shellFile}: a script loads from elsewhere`);
    return `'sha256-${createHash('sha256').update(body, 'utf8').digest('base64')}'`;
  });
writeFileSync(pageFile, fill(page, "'script-hashes'", hashes.join(' ')));
