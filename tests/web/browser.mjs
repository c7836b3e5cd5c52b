// Starts the system's Chromium, headless, through playwright-core, and opens
// the page as a user would: from its file, in a browser with a given
// language and devicePixelRatio. Shared by the page test, the screenshot and
// the start-up benchmark.

import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

// The chromium on PATH: the browser is never downloaded.
function systemChromium() {
  for (const directory of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = join(directory, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH (Debian package chromium)');
}

export async function launch() {
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--disable-quic'];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: systemChromium(), headless: true, args });
}

export const caption = ' cable impedance calculator';

// Opens `file` in a new context; returns {context, page, requests}, where
// requests lists every request other than the page's own file.
export async function open(browser, file, { locale = 'en-US', ratio = 1, width = 800, height = 600 } = {}) {
  const context = await browser.newContext({ locale, deviceScaleFactor: ratio, viewport: { width, height } });
  const page = await context.newPage();
  const url = pathToFileURL(file).href;
  const requests = [];
  page.on('request', request => {
    if (request.url() !== url && !request.url().startsWith('data:')) requests.push(request.url());
  });
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  await page.goto(url);
  await page.locator('.window:not([hidden])').waitFor();
  return { context, page, requests, errors };
}
