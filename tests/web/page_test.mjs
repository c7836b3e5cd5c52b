// Drives the page in headless Chromium from outside, as a user would:
// through its controls by their accessible names and by the keyboard.
// Usage: node page_test.mjs PAGE.html [SCREENSHOT.png]
// Prints one line per scenario and exits non-zero when any fails.

import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { caption, launch, open } from './browser.mjs';

const [pageFile, screenshotFile] = process.argv.slice(2);
if (!pageFile) {
  console.error('usage: node page_test.mjs PAGE.html [SCREENSHOT.png]');
  process.exit(2);
}

const startLines = ['Calculation formula:', 'Z = sqrt(1000 * L_nh / Cap_pf)', '', 'Insert L-inductivity on nH',
                    'Insert C-capacition on pF', 'By C.I., https://example.org/ci'];

// The controls, by what a screen reader calls them.
function controls(page) {
  return {
    memo: page.getByRole('textbox', { name: 'Results', exact: true }),
    inductance: page.getByRole('textbox', { name: 'Inductance L in nH', exact: true }),
    capacitance: page.getByRole('textbox', { name: 'Capacitance C in pF', exact: true }),
    calculate: page.getByRole('button', { name: 'calculate', exact: true }),
  };
}

// The memo's lines as the program writes them: each ends with a line break.
async function memoLines(page) {
  const text = await controls(page).memo.inputValue();
  return text === '' ? [] : text.replace(/\n$/, '').split('\n');
}

// Types both texts into the edits and activates "calculate" by the
// keyboard; returns the error box's caption and text (null when none came
// up, after OK when one did) and the memo's lines.
async function calculate(page, inductance, capacitance) {
  const { inductance: edit1, capacitance: edit2, calculate: button } = controls(page);
  for (const [edit, text] of [[edit1, inductance], [edit2, capacitance]]) {
    await edit.fill('');
    await edit.pressSequentially(text);
  }
  await button.focus();
  await page.keyboard.press('Space');
  const box = page.getByRole('alertdialog');
  let error = null;
  // The command has run once the memo changed or a box came up.
  await page.waitForFunction(() => document.querySelector('dialog') !== null ||
                                   !document.querySelector('.memo').value.startsWith('Calculation formula:'));
  if (await box.count() > 0) {
    error = { caption: await box.locator('.title').textContent(), text: await box.locator('.message').textContent() };
    await box.getByRole('button', { name: 'OK' }).click();
    await box.waitFor({ state: 'detached' });
  }
  return { error, lines: await memoLines(page) };
}

// Each calculation starts from a page freshly opened, so that the memo's
// start lines tell whether the command ran.
const calculations = [
  // locale, inductance, capacitance, error text or null, lines
  ['en-US', '207', '68.1', null, ['55.1329989851134', 'Round - 55 Ohm']],
  ['en-US', '250', '100', null, ['50', 'Round - 50 Ohm']],
  ['en-US', '100', '100', null, ['31.6227766016838', 'Round - 32 Ohm']],
  ['en-US', '250', '40000', null, ['2.5', 'Round - 2 Ohm']],
  ['en-US', '121', '4000', null, ['5.5', 'Round - 6 Ohm']],
  ['en-US', '0', '5', null, ['0', 'Round - 0 Ohm']],
  ['en-US', '-207', '-68.1', null, ['55.1329989851134', 'Round - 55 Ohm']],
  ['en-US', '1e-10', '1000', null, ['1E-5', 'Round - 0 Ohm']],
  ['en-US', ' 207 ', '68.1', null, ['55.1329989851134', 'Round - 55 Ohm']],
  ['en-US', '10', '0.3789117', null, ['162.454218095039', 'Round - 162 Ohm']],
  ['en-US', '207', '68,1', "'68,1' is not a valid floating point value.", []],
  ['en-US', '1,000', '1', "'1,000' is not a valid floating point value.", []],
  ['en-US', '5', '0', 'Floating point division by zero.', []],
  ['en-US', '0', '0', 'Invalid floating point operation.', []],
  ['en-US', '-207', '68.1', 'Invalid floating point operation.', []],
  ['en-US', '1e30', '1e-20', 'Invalid floating point operation.', ['3.16227766016838E26']],
  ['en-US', '1e400', '1', 'Floating point overflow.', []],
  ['de-DE', '207', '68,1', null, ['55,1329989851134', 'Round - 55 Ohm']],
  ['de-DE', '1,000', '1', null, ['31,6227766016838', 'Round - 32 Ohm']],
  ['de-DE', '835,2', '160,80', null, ['72,0696180838103', 'Round - 72 Ohm']],
  ['de-DE', '207', '68.1', "'68.1' is not a valid floating point value.", []],
];

const scenarios = [];
function scenario(name, run) { scenarios.push({ name, run }); }

for (const [locale, inductance, capacitance, errorText, lines] of calculations) {
  scenario(`${locale}: ${JSON.stringify(inductance)} and ${JSON.stringify(capacitance)}`, async browser => {
    const { page } = await open(browser, pageFile, { locale });
    const result = await calculate(page, inductance, capacitance);
    assert.deepEqual(result.lines, lines);
    assert.equal(result.error && result.error.text, errorText);
    if (errorText) assert.equal(result.error.caption, 'Project1');
  });
}

scenario('the window after a failure carries on: edits kept, next command afresh', async browser => {
  const { page } = await open(browser, pageFile);
  const first = await calculate(page, '1e30', '1e-20');
  assert.deepEqual(first.lines, ['3.16227766016838E26']);
  assert.equal(await controls(page).inductance.inputValue(), '1e30');
  assert.deepEqual((await calculate(page, '250', '100')).lines, ['50', 'Round - 50 Ohm']);
});

scenario('a change of language from en-US to de-DE while the page is open', async browser => {
  const { page } = await open(browser, pageFile, { locale: 'en-US' });
  assert.deepEqual((await calculate(page, '207', '68.1')).lines, ['55.1329989851134', 'Round - 55 Ohm']);
  // The user's languages change as the browser's settings would change
  // them, and the browser announces it.
  await page.evaluate(() => {
    Object.defineProperty(Navigator.prototype, 'languages', { get: () => ['de-DE', 'en-US'], configurable: true });
    dispatchEvent(new Event('languagechange'));
  });
  assert.equal(await page.evaluate(() => navigator.languages[0]), 'de-DE');
  assert.deepEqual((await calculate(page, '207', '68,1')).lines, ['55,1329989851134', 'Round - 55 Ohm']);
});

// The error box's caption comes from the page's file name.
for (const [name, title] of [['Project1.html', 'Project1'], ['CALC.HTML', 'Calc'], ['my.tool.html', 'my']]) {
  scenario(`the error box of a page named ${name} is captioned "${title}"`, async browser => {
    const directory = mkdtempSync(join(tmpdir(), 'page-'));
    try {
      copyFileSync(pageFile, join(directory, name));
      const { page } = await open(browser, join(directory, name));
      const result = await calculate(page, '5', '0');
      assert.deepEqual(result.error, { caption: title, text: 'Floating point division by zero.' });
    } finally {
      rmSync(directory, { recursive: true, force: true });
    }
  });
}

scenario('the page: its title, icon, the six start lines, the start texts, no request', async browser => {
  const { page, requests, errors } = await open(browser, pageFile);
  // A document's title reads with its leading space dropped.
  assert.equal(await page.title(), caption.trim());
  assert.match(await page.locator('link[rel="icon"]').getAttribute('href'), /^data:image\/png;base64,iVBOR/);
  assert.deepEqual(await memoLines(page), startLines);
  const { inductance, capacitance, memo } = controls(page);
  assert.equal(await inductance.inputValue(), '207');
  assert.equal(await capacitance.inputValue(), '68,1');
  // Whole: no text runs past its box, and the memo wraps none of its lines.
  for (const edit of [inductance, capacitance])
    assert.ok(await edit.evaluate(e => e.scrollWidth <= e.clientWidth), await edit.inputValue());
  // The six lines fit in the memo's height, below its top margin.
  assert.ok(await memo.evaluate(m => {
    const style = getComputedStyle(m);
    return m.scrollTop === 0 && parseFloat(style.paddingTop) + 6 * parseFloat(style.lineHeight) <= m.clientHeight;
  }), 'the memo cuts its last line');
  const wrapped = await memo.evaluate(m => {
    const context = document.createElement('canvas').getContext('2d');
    const style = getComputedStyle(m);
    context.font = `${style.fontSize} ${style.fontFamily}`;
    const room = m.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return m.value.split('\n').filter(line => context.measureText(line).width > room);
  });
  assert.deepEqual(wrapped, []);
  assert.deepEqual(requests, []);
  assert.deepEqual(errors, []);
});

// Positions in device pixels: the layout at 96 x ratio DPI, the window's
// frame centred in the viewport.
for (const ratio of [1, 2]) {
  scenario(`positions and sizes at devicePixelRatio ${ratio}`, async browser => {
    const { page } = await open(browser, pageFile, { ratio, width: 801, height: 601 });
    const boxes = await page.evaluate(() => {
      const rect = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
      const client = document.querySelector('.client');
      const origin = client.getBoundingClientRect();
      const result = { client: rect(client), frame: rect(document.querySelector('.window')) };
      for (const control of client.children) {
        const [left, top, width, height] = rect(control);
        result[control.dataset.name] = [left - origin.left, top - origin.top, width, height];
      }
      return result;
    });
    const device = values => values.map(v => Math.round(v * ratio));
    const design = { Memo1: [2, 2, 185, 89], Button1: [2, 97, 57, 25], Edit1: [123, 99, 31, 21],
                     Edit2: [156, 99, 31, 21] };
    for (const [name, place] of Object.entries(design))
      assert.deepEqual(device(boxes[name]), place.map(v => v * ratio), name);
    assert.deepEqual(boxes.Button2.slice(2), [0, 0], 'Button2 takes room');
    // The label grows to its text's width from its designed place.
    const label = device(boxes.Label1);
    assert.deepEqual([label[0], label[1], label[3]], [62 * ratio, 102 * ratio, 13 * ratio]);
    assert.ok(label[2] >= 54 * ratio);
    assert.deepEqual(device(boxes.client).slice(2), [191 * ratio, 126 * ratio]);
    const [left, top, width, height] = device(boxes.frame);
    assert.equal(left, Math.floor((801 * ratio - width) / 2));
    assert.equal(top, Math.floor((601 * ratio - height) / 2));
  });
}

scenario('Tab goes Memo1, Button1, Edit1, Edit2 and round; Shift+Tab back; Button2 never', async browser => {
  const { page } = await open(browser, pageFile);
  const focused = () => page.evaluate(() => document.activeElement.dataset.name);
  assert.equal(await focused(), 'Memo1');
  const forward = [];
  for (let i = 0; i < 5; ++i) {
    await page.keyboard.press('Tab');
    forward.push(await focused());
  }
  assert.deepEqual(forward, ['Button1', 'Edit1', 'Edit2', 'Memo1', 'Button1']);
  const back = [];
  for (let i = 0; i < 5; ++i) {
    await page.keyboard.press('Shift+Tab');
    back.push(await focused());
  }
  assert.deepEqual(back, ['Memo1', 'Edit2', 'Edit1', 'Button1', 'Memo1']);
});

scenario('Enter in an edit runs nothing; Enter on "calculate" runs it', async browser => {
  const { page } = await open(browser, pageFile);
  const { inductance, capacitance, calculate: button } = controls(page);
  await capacitance.fill('68.1');
  for (const edit of [inductance, capacitance]) {
    await edit.press('Enter');
    await page.waitForTimeout(100);
    assert.deepEqual(await memoLines(page), startLines);
    assert.equal(await page.getByRole('alertdialog').count(), 0);
  }
  await button.press('Enter');
  await page.waitForFunction(() => document.querySelector('.memo').value.startsWith('55.'));
});

scenario('the error box fits the viewport for a 30,000-character text, and OK still works', async browser => {
  const { page } = await open(browser, pageFile, { width: 640, height: 480 });
  const { inductance, calculate: button } = controls(page);
  await inductance.fill('x'.repeat(30000));
  await button.click();
  const box = page.getByRole('alertdialog');
  await box.waitFor();
  const fit = await box.evaluate(b => {
    const r = b.getBoundingClientRect();
    return r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
  });
  assert.ok(fit, 'the box leaves the viewport');
  assert.ok(await box.evaluate(b => b.scrollHeight <= b.clientHeight), 'the box scrolls');
  // The text starts as the message does, in whole lines that all show, and
  // is cut with "…" at its last.
  const message = box.locator('.message');
  const text = await message.textContent();
  assert.ok(text.startsWith("'xxxx"));
  assert.ok(text.endsWith('\u2026'), 'the text is not cut with an ellipsis');
  assert.ok(text.split('\n').length > 1, 'the text is not in lines');
  assert.ok(await message.evaluate(m => m.scrollHeight <= m.clientHeight && m.scrollWidth <= m.clientWidth + 1),
            'a line of the text is hidden');
  await box.getByRole('button', { name: 'OK' }).click();
  await box.waitFor({ state: 'detached' });
  assert.equal(await inductance.inputValue(), 'x'.repeat(30000));
});

scenario('while the error box is open nothing else takes input', async browser => {
  const { page } = await open(browser, pageFile);
  await controls(page).calculate.click();
  await page.getByRole('alertdialog').waitFor();
  await controls(page).inductance.click({ timeout: 1000 }).then(() => assert.fail('the edit took a click'),
                                                                () => {});
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.closest('dialog') !== null), true);
});

scenario('a pasted text of several lines keeps its first line', async browser => {
  const { context, page } = await open(browser, pageFile);
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const { inductance } = controls(page);
  await page.evaluate(() => navigator.clipboard.writeText('250\r\n100\n7'));
  await inductance.selectText();
  await page.keyboard.press('Control+V');
  assert.equal(await inductance.inputValue(), '250');
});

scenario('names and roles in the accessibility tree; Button2 is not in it', async browser => {
  const { page } = await open(browser, pageFile);
  const session = await page.context().newCDPSession(page);
  const { nodes } = await session.send('Accessibility.getFullAXTree');
  const shown = nodes.filter(node => !node.ignored)
                     .map(node => [node.role && node.role.value, node.name && node.name.value.trim()]);
  for (const want of [['dialog', caption.trim()], ['textbox', 'Results'], ['button', 'calculate'],
                      ['textbox', 'Inductance L in nH'], ['textbox', 'Capacitance C in pF'],
                      ['StaticText', 'L(nh)/C(pf)']]) {
    assert.ok(shown.some(([role, name]) => role === want[0] && name === want[1]), want.join(' '));
  }
  assert.ok(!shown.some(([, name]) => name === 'Button2'), 'Button2 is reachable');
  await controls(page).calculate.click();
  await page.getByRole('alertdialog', { name: 'Project1' }).waitFor();
  assert.equal(await page.getByRole('alertdialog').getAttribute('aria-describedby'), 'error-box-message');
});

scenario('the close box ends the program; the page offers to start it again', async browser => {
  const { page } = await open(browser, pageFile);
  await controls(page).capacitance.fill('68.1');
  await page.getByRole('button', { name: 'Close' }).click();
  await page.getByText('The program has ended.').waitFor();
  assert.equal(await page.locator('.window').count(), 0);
  await page.getByRole('button', { name: 'Start again' }).click();
  await page.locator('.window:not([hidden])').waitFor();
  assert.equal(await controls(page).capacitance.inputValue(), '68,1');
});

if (screenshotFile) {
  scenario('screenshot', async browser => {
    const { page } = await open(browser, pageFile, { width: 420, height: 260 });
    await calculate(page, '207', '68.1');
    await page.screenshot({ path: screenshotFile });
  });
}

// PAGE_TEST_ONLY=text runs the scenarios whose names contain the text.
const chosen = scenarios.filter(({ name }) => name.includes(process.env.PAGE_TEST_ONLY || ''));
const browser = await launch();
let failures = 0;
for (const { name, run } of chosen) {
  try {
    await run(browser);
    console.log(`ok: ${name}`);
  } catch (error) {
    failures += 1;
    console.log(`FAIL: ${name}\n  ${String(error && error.stack || error).split('\n').slice(0, 6).join('\n  ')}`);
  }
  for (const context of browser.contexts()) await context.close();
}
await browser.close();
console.log(`${chosen.length - failures} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
