// Writes the hashes of a page's inline scripts into its Content-Security-
// Policy, in place of the word 'script-hashes', so that those scripts, and
// no other, run. Fails unless the page has that word once, and when a
// script loads from elsewhere.
// Usage: node script_hashes.mjs PAGE.html

import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const [file] = process.argv.slice(2);
const placeholder = "'script-hashes'";
const page = readFileSync(file, 'utf8');
if (page.split(placeholder).length !== 2) throw new Error(`${file}: not one ${placeholder} in it`);
const scripts = [...page.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)];
const hashes = scripts.map(([, attributes, body]) => {
  if (/\bsrc\s*=/.test(attributes)) throw new Error(`${file}: a script loads from elsewhere`);
  return `'sha256-${createHash('sha256').update(body, 'utf8').digest('base64')}'`;
});
writeFileSync(file, page.replace(placeholder, () => hashes.join(' ')));
