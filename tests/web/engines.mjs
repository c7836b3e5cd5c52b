// The system's browsers, headless, each opened on a page as a user would:
// from its file, with a given language, viewport and devicePixelRatio.
// Chromium (CDP) and Firefox (WebDriver BiDi) are driven through
// puppeteer-core; WebKitGTK through its own WebDriver, WebKitWebDriver, on
// a private Xvfb. Every engine gives the same tab: script, mouse, touch,
// keyboard, viewport size, screenshot; what an engine cannot do is null,
// for a skip. Each
// is started with its scrollbars shown (taking room, as on most desktops)
// or hidden (overlaid, as on phones and in headless defaults).

import { spawn, execFileSync } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

// The first of `names` on PATH: no browser is ever downloaded.
function onPath(names, packageName) {
  for (const directory of (process.env.PATH || '').split(delimiter)) {
    for (const name of names) {
      const file = join(directory, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {
        // not here
      }
    }
  }
  throw new Error(`none of ${names.join(', ')} on PATH (Debian package ${packageName})`);
}

const asRoot = process.getuid && process.getuid() === 0;

// Keys by the names puppeteer gives them; WebDriver's code points for those
// that are no character.
const webDriverKeys = { Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', Space: ' ' };

// What every engine's tab does on top of its own primitives: evaluate,
// pointer (a press at the first point, moves, a release at the last), keys,
// type, resize (the viewport, in CSS pixels), screenshot.
class Tab {
  // The centre of the first element that matches `selector`, in CSS pixels;
  // a failure when it is outside the viewport, where no pointer reaches.
  async centre(selector) {
    const centre = await this.evaluate(s => {
      const element = document.querySelector(s);
      if (!element) return null;
      const r = element.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2, innerWidth, innerHeight];
    }, selector);
    if (!centre) throw new Error(`no element ${selector}`);
    const [x, y, width, height] = centre;
    if (x < 0 || y < 0 || x >= width || y >= height)
      throw new Error(`${selector} at (${x}, ${y}) is outside the ${width} x ${height} viewport`);
    return [x, y];
  }

  // A click with the mouse, or a tap with `pointer` 'touch'.
  async click(selector, pointer = 'mouse') { await this.pointer(pointer, [await this.centre(selector)]); }

  // Waits until `predicate` (run in the page) is true; a page that is being
  // loaded afresh is asked again.
  async waitFor(predicate, arg, timeout = 10000) {
    const end = Date.now() + timeout;
    for (;;) {
      let failure = null;
      try {
        if (await this.evaluate(predicate, arg)) return;
      } catch (error) {
        failure = error;
      }
      if (Date.now() > end) throw failure || new Error(`timed out waiting for ${predicate}`);
      await new Promise(resolve => setTimeout(resolve, 25));
    }
  }

  // Opens `file` and waits until the page shows what `shown` selects.
  async open(file, shown) {
    await this.navigate(pathToFileURL(file).href);
    await this.waitFor(s => document.querySelector(s) !== null, shown);
  }
}

class PuppeteerTab extends Tab {
  // `viewport`: its devicePixelRatio, and whether it is a phone's.
  constructor(page, cdp, { ratio, phone }) {
    super();
    this.page = page;
    this.cdp = cdp;
    this.ratio = ratio;
    this.phone = phone;
    this.requests = [];  // every URL the page asked for, its own among them
    this.errors = [];
    page.on('request', request => this.requests.push(request.url()));
    page.on('pageerror', error => this.errors.push(error.message));
  }

  async navigate(url) { await this.page.goto(url); }

  resize(width, height) {
    return this.page.setViewport({ width, height, deviceScaleFactor: this.ratio, isMobile: this.phone,
                                   hasTouch: this.phone });
  }

  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }

  async pointer(kind, points) {
    const [first, ...rest] = points;
    if (kind === 'touch') {
      await this.page.touchscreen.touchStart(...first);
      for (const point of rest) await this.page.touchscreen.touchMove(...point);
      // The finger comes to rest before it lifts, as after a drag: lifted on
      // the move, Chromium takes the drag for a fling and swallows the next
      // tap as the one that stops it.
      if (rest.length > 0) {
        await new Promise(resolve => setTimeout(resolve, 200));
        await this.page.touchscreen.touchMove(...rest[rest.length - 1]);
      }
      await this.page.touchscreen.touchEnd();
      return;
    }
    await this.page.mouse.move(...first);
    await this.page.mouse.down();
    for (const point of rest) await this.page.mouse.move(...point);
    await this.page.mouse.up();
  }

  // Each of `keys` pressed in turn; "Shift+Tab" holds Shift around Tab.
  async keys(...keys) {
    for (const key of keys) {
      const parts = key.split('+');
      const main = parts.pop();
      for (const modifier of parts) await this.page.keyboard.down(modifier);
      // BiDi knows the space bar only by its character.
      await this.page.keyboard.press(main === 'Space' ? ' ' : main);
      for (const modifier of parts.reverse()) await this.page.keyboard.up(modifier);
    }
  }

  type(text) { return this.page.keyboard.type(text); }

  screenshot(file) { return this.page.screenshot({ path: file }); }

  // How many nodes of the accessibility tree have `name` (spaces around it
  // dropped) and `role`; any role when null. Chromium shows its whole tree;
  // BiDi's accessibility locator finds no text leaves, so a node of any
  // role is null there.
  async accessible(role, name) {
    if (this.cdp) {
      const session = await this.page.createCDPSession();
      const { nodes } = await session.send('Accessibility.getFullAXTree');
      await session.detach();
      return nodes.filter(node => !node.ignored && (!role || (node.role && node.role.value === role)) &&
                                  node.name && node.name.value.trim() === name).length;
    }
    if (!role) return null;
    return (await this.page.$$(`::-p-aria([name=${JSON.stringify(name)}][role=${JSON.stringify(role)}])`)).length;
  }
}

// Chromium or Firefox through puppeteer-core: one browser for a language
// and scrollbars, a fresh context for each tab.
function puppeteerEngine(name, launchOptions) {
  return {
    name,
    touch: true,
    async start(locale, ratio, scrollbars) {
      const browser = await puppeteer.launch({ headless: true, ...launchOptions(locale, scrollbars) });
      return {
        async open(viewport) {
          const context = await browser.createBrowserContext();
          const tab = new PuppeteerTab(await context.newPage(), name === 'chromium', viewport);
          await tab.resize(viewport.width, viewport.height);
          return tab;
        },
        async closeTabs() {
          for (const context of browser.browserContexts()) {
            if (context !== browser.defaultBrowserContext()) await context.close();
          }
        },
        close: () => browser.close(),
      };
    },
  };
}

// puppeteer starts headless Chromium with --hide-scrollbars.
const chromium = puppeteerEngine('chromium', (locale, scrollbars) => ({
  executablePath: onPath(['chromium', 'chromium-browser'], 'chromium'),
  ignoreDefaultArgs: scrollbars ? ['--hide-scrollbars'] : [],
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--disable-quic', `--lang=${locale}`, `--accept-lang=${locale}`,
         // Chromium's sandbox refuses to start as root.
         ...(asRoot ? ['--no-sandbox'] : [])],
}));

const firefox = puppeteerEngine('firefox', (locale, scrollbars) => ({
  browser: 'firefox',
  executablePath: onPath(['firefox-esr', 'firefox'], 'firefox-esr'),
  extraPrefsFirefox: { 'intl.accept_languages': locale, 'intl.locale.requested': locale,
                       'ui.useOverlayScrollbars': scrollbars ? 0 : 1 },
}));

class WebDriverTab extends Tab {
  constructor(driver, session) {
    super();
    this.driver = driver;
    this.session = session;
    this.requests = null;  // WebDriver shows no requests
    this.errors = null;
  }

  async command(method, path, body) {
    const response = await fetch(`${this.driver}/session/${this.session}${path}`, {
      method, headers: { 'content-type': 'application/json' }, body: body && JSON.stringify(body),
    });
    const { value } = await response.json();
    if (value && value.error) throw new Error(`${path}: ${value.error}: ${value.message}`);
    return value;
  }

  navigate(url) { return this.command('POST', '/url', { url }); }

  // The window's rect is its outer size: the toolbar is added, as measured,
  // until the viewport has the size asked (GTK resizes in its own time).
  async resize(width, height) {
    for (let tries = 0; ; ++tries) {
      const inner = await this.evaluate(() => [innerWidth, innerHeight]);
      if (inner[0] === width && inner[1] === height) return;
      if (tries === 40) throw new Error(`WebKit's viewport stays ${inner[0]} x ${inner[1]}`);
      const outer = await this.command('GET', '/window/rect');
      await this.command('POST', '/window/rect',
                         { width: outer.width + width - inner[0], height: outer.height + height - inner[1] });
      await new Promise(resolve => setTimeout(resolve, 25));
    }
  }

  evaluate(fn, arg) {
    const script = `const done = arguments[1];
      Promise.resolve((${fn})(arguments[0])).then(value => done({ value }), error => done({ error: String(error) }));`;
    return this.command('POST', '/execute/async', { script, args: [arg ?? null] }).then(({ value, error }) => {
      if (error) throw new Error(error);
      return value;
    });
  }

  // WebKitWebDriver takes touch actions as a mouse's: the engine says it has
  // no touch, and touch scenarios skip.
  pointer(kind, points) {
    const at = ([x, y]) => ({ type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: 0 });
    const [first, ...rest] = points;
    const actions = [at(first), { type: 'pointerDown', button: 0 }, ...rest.map(at), { type: 'pointerUp', button: 0 }];
    return this.command('POST', '/actions', {
      actions: [{ type: 'pointer', id: kind, parameters: { pointerType: kind }, actions }],
    });
  }

  keys(...keys) {
    const actions = [];
    for (const key of keys) {
      const parts = key.split('+').map(part => webDriverKeys[part] || part);
      const main = parts.pop();
      actions.push(...parts.map(value => ({ type: 'keyDown', value })), { type: 'keyDown', value: main },
                   { type: 'keyUp', value: main }, ...parts.reverse().map(value => ({ type: 'keyUp', value })));
    }
    return this.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  type(text) { return this.keys(...[...text]); }

  async screenshot(file) { writeFileSync(file, Buffer.from(await this.command('GET', '/screenshot'), 'base64')); }

  // The tree through each element's computed role and label: the elements
  // of the tree are those with a role (an element outside it, such as the
  // head's, has none to give). Text leaves are no elements: a node of any
  // role is null.
  async accessible(role, name) {
    if (!role) return null;
    const elements = await this.command('POST', '/elements', { using: 'css selector', value: '*' });
    let count = 0;
    for (const element of elements) {
      const id = Object.values(element)[0];
      const elementRole = await this.command('GET', `/element/${id}/computedrole`).catch(() => '');
      if (elementRole !== role) continue;
      if ((await this.command('GET', `/element/${id}/computedlabel`)).trim() === name) count += 1;
    }
    return count;
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    }).on('error', reject);
  });
}

// A process that lives as long as the engine: stopped by close (which waits
// for its end), and reported when it ends before.
function child(command, args, options) {
  const started = spawn(command, args, { stdio: ['ignore', 'ignore', 'inherit', 'pipe'], ...options });
  const ended = new Promise(resolve => started.once('exit', resolve));
  started.on('exit', code => { if (!started.stopping) console.error(`${command} ended (${code})`); });
  started.stop = () => {
    started.stopping = true;
    started.kill();
    return ended;
  };
  return started;
}

// An X server of its own, on the display it picks, its screen large enough
// for the largest window at devicePixelRatio 3. It never resets: a reset,
// when one tab's browser has closed, would refuse the next tab's browser.
function startXvfb() {
  // Its complaints about the displays taken that it passes over are no failure.
  const server = child('Xvfb', ['-displayfd', '3', '-screen', '0', '2560x3200x24', '-nolisten', 'tcp', '-noreset'],
                       { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    server.stdio[3].once('data', data => resolve({ server, display: `:${String(data).trim()}` }));
    server.once('exit', () => reject(new Error('Xvfb did not start')));
  });
}

const webkit = {
  name: 'webkit',
  touch: false,
  async start(locale, ratio, scrollbars) {
    const home = mkdtempSync(join(tmpdir(), 'webkit-'));
    // WebKitGTK takes its languages from the C locale, made here for the one
    // language asked.
    const localeName = `${locale.replace('-', '_')}.UTF-8`;
    execFileSync('localedef', ['-c', '-i', locale.replace('-', '_'), '-f', 'UTF-8', join(home, localeName)],
                 { stdio: 'ignore' });
    // MiniBrowser's toolbar holds its window wider than a phone; its widgets
    // shrunk, the window takes a phone's width.
    mkdirSync(join(home, 'gtk-3.0'));
    // WebKitGTK overlays its scrollbars as GTK's settings say.
    writeFileSync(join(home, 'gtk-3.0', 'settings.ini'),
                  `[Settings]\ngtk-overlay-scrolling = ${scrollbars ? 'false' : 'true'}\n`);
    writeFileSync(join(home, 'gtk-3.0', 'gtk.css'),
                  '* { min-width: 0; min-height: 0; padding: 0; margin: 0; border-width: 0; font-size: 1px; }\n');
    const { server, display } = await startXvfb();
    const port = await freePort();
    const driverProcess = child('WebKitWebDriver', [`--port=${port}`], {
      env: { ...process.env, DISPLAY: display, GDK_SCALE: String(ratio), LOCPATH: home, LANG: localeName,
             LANGUAGE: '', LC_ALL: '', XDG_CONFIG_HOME: home, XDG_DATA_HOME: home, XDG_CACHE_HOME: home,
             MESA_SHADER_CACHE_DISABLE: 'true' },
    });
    const driver = `http://127.0.0.1:${port}`;
    for (let tries = 0; ; ++tries) {
      try {
        if ((await (await fetch(`${driver}/status`)).json()).value.ready) break;
      } catch (error) {
        if (tries > 200) throw error;
      }
      await new Promise(resolve => setTimeout(resolve, 25));
    }
    const tabs = [];
    return {
      // WebKitWebDriver serves one session at a time: one tab for each
      // language and devicePixelRatio.
      async open({ width, height }) {
        const response = await fetch(`${driver}/session`, {
          method: 'POST', headers: { 'content-type': 'application/json' },
          body: JSON.stringify({ capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { args: ['--automation'] } } } }),
        });
        const { value } = await response.json();
        if (value.error) throw new Error(`WebKitWebDriver: ${value.message}`);
        const tab = new WebDriverTab(driver, value.sessionId);
        tabs.push(tab);
        await tab.resize(width, height);
        return tab;
      },
      async closeTabs() {
        for (const tab of tabs.splice(0)) await tab.command('DELETE', '');
      },
      async close() {
        await driverProcess.stop();
        await server.stop();
        // The browser's last processes may still be writing their caches.
        rmSync(home, { recursive: true, force: true, maxRetries: 20 });
      },
    };
  },
};

export const engines = { chromium, firefox, webkit };
