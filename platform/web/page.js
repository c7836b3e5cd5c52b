// The page side of the web backend (web_backend.cpp): it makes the page
// elements of forms and controls where the C++ layout puts them, measures
// text, queues the user's events for the program's message loop and shows
// the modal error box. It decides no layout and runs no handler itself:
// every event goes through the queue to the C++ side.
//
// Coordinates passed in and out are device pixels (CSS pixels times
// devicePixelRatio), as the layout computes them for 96 x devicePixelRatio
// DPI; elements are placed in CSS pixels.

mergeInto(LibraryManager.library, {
  $webPage__postset: 'webPage.start();',
  $webPage: {
    elements: [],   // by element id; null once removed
    forms: [],      // by form id: {window, client, stops, closed}
    queue: [],      // events for the message loop: [kind, target]
    waiter: null,   // the message loop's resolve, while it waits
    families: '',   // the CSS font families of the forms' font
    // The event kinds of web_backend.cpp's PageEvent.
    kind: {click: 1, settingsChange: 2, viewportChange: 3, close: 4},

    start: function() {
      window.addEventListener('languagechange', function() { webPage.post(webPage.kind.settingsChange, 0); });
      window.addEventListener('resize', function() { webPage.post(webPage.kind.viewportChange, 0); });
    },

    post: function(kind, target) {
      webPage.queue.push([kind, target]);
      if (webPage.waiter) {
        var resolve = webPage.waiter;
        webPage.waiter = null;
        resolve();
      }
    },

    add: function(element) {
      webPage.elements.push(element);
      return webPage.elements.length - 1;
    },

    // The width of `text` on one line in the CSS `font`, rounded up.
    textWidth: function(font, text) {
      var context = webPage.measure || (webPage.measure = document.createElement('canvas').getContext('2d'));
      context.font = font;
      return Math.ceil(context.measureText(text).width);
    },

    css: function(devicePixels) { return devicePixels / window.devicePixelRatio + 'px'; },

    // The font family list for a form font: its own face, then the faces
    // nearest in width where it is missing.
    fontFamilies: function(name) {
      return '"' + name.replace(/["\\]/g, '') + '", "DejaVu Sans Condensed", "DejaVu Sans", sans-serif';
    },

    // A text with its quoted part (from its first "'" to its last) in an
    // isolate of its own, so that a right-to-left text inside the quotes
    // keeps the message's reading order.
    isolateQuoted: function(element, text) {
      var first = text.indexOf("'"), last = text.lastIndexOf("'");
      if (first < 0 || last <= first) {
        element.textContent = text;
        return;
      }
      var quoted = document.createElement('bdi');
      quoted.textContent = text.slice(first + 1, last);
      element.append(text.slice(0, first + 1), quoted, text.slice(last));
    },

    // A single-line edit keeps only the first line of a pasted or dropped
    // text, as a native edit does; without this the browser would join the
    // lines into one.
    keepFirstLine: function(event, data) {
      var text = data ? data.getData('text/plain') : '';
      var lineBreak = text.search(/[\r\n]/);
      if (lineBreak < 0) return;
      event.preventDefault();
      event.target.focus();
      document.execCommand('insertText', false, text.slice(0, lineBreak));
    },

    // The room of the open error box's message, in CSS pixels: [width,
    // lines]. The width is the message's at the box's widest (a block wider
    // than any box stretches it there); the lines are as many as leave room
    // for the rest of the box in the viewport, at least 1.
    boxRoom: function(box, message) {
      var wide = document.createElement('div');
      wide.style.width = '100000px';
      message.replaceChildren(wide);
      var width = Math.floor(message.getBoundingClientRect().width);
      message.textContent = 'x';
      var oneLine = box.getBoundingClientRect().height, messageHeight = message.getBoundingClientRect().height;
      message.textContent = 'x\nx';
      var lineHeight = message.getBoundingClientRect().height - messageHeight;
      message.textContent = '';
      var lines = Math.floor((window.innerHeight - 16 - oneLine + lineHeight) / lineHeight);
      return [width, Math.max(1, lines)];
    },

    // The program's end: main returns once the message loop has ended,
    // after a suspension, so the runtime's own call of exit never comes;
    // this makes it when main's last resumption returns its status.
    watchMainReturn: function() {
      if (webPage.watching) return;
      webPage.watching = true;
      Asyncify.whenDone().then(function(status) {
        try {
          exit(status);
        } catch (e) {
          if (!(e instanceof ExitStatus)) throw e;  // exit ends by throwing ExitStatus
        }
      });
    },
  },

  // The decimal symbol of the number formatting of the first of the user's
  // languages, as a malloc'ed UTF-8 text; empty when it names none.
  web_decimal_symbol__deps: ['$webPage'],
  web_decimal_symbol: function() {
    var language = navigator.languages[0] || navigator.language || '';
    var symbol = '';
    try {
      var part = language && new Intl.NumberFormat(language).formatToParts(1.5).find(function(p) {
        return p.type === 'decimal';
      });
      symbol = part ? part.value : '';
    } catch (e) {
      symbol = '';  // not a language tag
    }
    return allocateUTF8(symbol);
  },

  web_screen_dpi__deps: ['$webPage'],
  web_screen_dpi: function() { return Math.round(96 * window.devicePixelRatio); },

  web_text_width__deps: ['$webPage'],
  web_text_width: function(name, height, text) {
    return webPage.textWidth(Math.abs(height) + 'px ' + webPage.fontFamilies(UTF8ToString(name)), UTF8ToString(text));
  },

  web_page_file_name__deps: ['$webPage'],
  web_page_file_name: function() {
    var path = location.pathname;
    try {
      path = decodeURIComponent(path);
    } catch (e) {
      // not percent-encoded UTF-8: the path as it stands
    }
    return allocateUTF8(path.slice(path.lastIndexOf('/') + 1));
  },

  web_set_icon__deps: ['$webPage'],
  web_set_icon: function(bytes, size) {
    var binary = '';
    for (var i = 0; i < size; ++i) binary += String.fromCharCode(HEAPU8[bytes + i]);
    var link = document.querySelector('link[rel="icon"]');
    link.type = 'image/png';
    link.href = 'data:image/png;base64,' + btoa(binary);
  },

  // A hidden window: frame, title bar with the caption and a close box, and
  // the client area of `width` x `height` in the form's colour and font.
  // Returns the form id.
  web_create_form__deps: ['$webPage'],
  web_create_form: function(caption, width, height, fontName, fontHeight, lineHeight, background, foreground,
                            ownsPage) {
    var text = UTF8ToString(caption);
    var frame = document.createElement('div');
    frame.className = 'window';
    frame.hidden = true;
    frame.setAttribute('role', 'dialog');
    frame.setAttribute('aria-label', text);
    var title = document.createElement('div');
    title.className = 'title';
    var icon = document.createElement('img');
    icon.alt = '';
    icon.src = document.querySelector('link[rel="icon"]').href;
    var captionText = document.createElement('span');
    captionText.textContent = text;
    var close = document.createElement('button');
    close.className = 'close';
    close.tabIndex = -1;
    close.setAttribute('aria-label', 'Close');
    close.textContent = '\u2715';
    title.append(icon, captionText, close);
    var client = document.createElement('div');
    client.className = 'client';
    client.style.width = webPage.css(width);
    client.style.height = webPage.css(height);
    client.style.fontFamily = webPage.fontFamilies(UTF8ToString(fontName));
    client.style.fontSize = webPage.css(Math.abs(fontHeight));
    client.style.lineHeight = webPage.css(lineHeight);
    client.style.background = UTF8ToString(background);
    client.style.color = UTF8ToString(foreground);
    frame.append(title, client);
    document.getElementById('desktop').append(frame);
    if (ownsPage) document.title = text;

    var form = {window: frame, client: client, stops: [], closed: false};
    var id = webPage.forms.push(form) - 1;
    close.addEventListener('click', function() { webPage.post(webPage.kind.close, id); });
    // Tab and Shift+Tab go round the form's tab stops that are shown, and
    // never leave the form.
    client.addEventListener('keydown', function(event) {
      if (event.key !== 'Tab') return;
      event.preventDefault();
      var stops = form.stops.filter(function(stop) { return !stop.hidden; });
      if (stops.length === 0) return;
      var at = stops.indexOf(document.activeElement);
      var step = event.shiftKey ? -1 : 1;
      var next = at < 0 ? (event.shiftKey ? stops.length - 1 : 0) : (at + step + stops.length) % stops.length;
      stops[next].focus();
    });
    return id;
  },

  // A control of `kind` (0 button, 1 edit, 2 label, 3 memo, as web_backend.cpp
  // numbers them) at the given client pixels. Returns the element id.
  web_create_control__deps: ['$webPage'],
  web_create_control: function(form, kind, name, text, accessibleName, left, top, width, height, visible,
                               wordWrap) {
    var element = document.createElement(['button', 'input', 'span', 'textarea'][kind]);
    element.className = ['button', 'edit', 'label', 'memo'][kind];
    element.dataset.name = UTF8ToString(name);
    var label = UTF8ToString(accessibleName);
    if (label) element.setAttribute('aria-label', label);
    var content = UTF8ToString(text);
    if (kind === 0) {
      element.type = 'button';
      element.textContent = content;
    } else if (kind === 1) {
      element.type = 'text';
      element.spellcheck = false;
      element.autocomplete = 'off';
      element.value = content;
      element.addEventListener('paste', function(event) { webPage.keepFirstLine(event, event.clipboardData); });
      element.addEventListener('drop', function(event) { webPage.keepFirstLine(event, event.dataTransfer); });
    } else if (kind === 2) {
      element.textContent = content;
    } else {
      element.spellcheck = false;
      element.wrap = wordWrap ? 'soft' : 'off';
    }
    element.tabIndex = -1;  // until the tab order makes it a stop
    element.hidden = !visible;
    element.style.left = webPage.css(left);
    element.style.top = webPage.css(top);
    element.style.width = webPage.css(width);
    element.style.height = webPage.css(height);
    webPage.forms[form].client.append(element);
    var id = webPage.add(element);
    if (kind === 0) element.addEventListener('click', function() { webPage.post(webPage.kind.click, id); });
    return id;
  },

  web_remove_element__deps: ['$webPage'],
  web_remove_element: function(id) {
    webPage.elements[id].remove();
    webPage.elements[id] = null;
  },

  web_set_tab_order__deps: ['$webPage'],
  web_set_tab_order: function(form, ids, count) {
    var stops = [];
    for (var i = 0; i < count; ++i) {
      var element = webPage.elements[HEAP32[(ids >> 2) + i]];
      element.tabIndex = 0;
      stops.push(element);
    }
    webPage.forms[form].stops = stops;
  },

  // Writes the frame's extents (left, top, right, bottom) and the viewport's
  // size (width, height), in device pixels, to `out`.
  web_frame_and_viewport__deps: ['$webPage'],
  web_frame_and_viewport: function(form, out) {
    var ratio = window.devicePixelRatio;
    var frame = webPage.forms[form].window;
    var wasHidden = frame.hidden;
    frame.hidden = false;  // a hidden element has no size to measure
    var outer = frame.getBoundingClientRect(), inner = webPage.forms[form].client.getBoundingClientRect();
    frame.hidden = wasHidden;
    var values = [inner.left - outer.left, inner.top - outer.top, outer.right - inner.right,
                  outer.bottom - inner.bottom, window.innerWidth, window.innerHeight];
    for (var i = 0; i < values.length; ++i) HEAP32[(out >> 2) + i] = Math.round(values[i] * ratio);
  },

  web_move_form__deps: ['$webPage'],
  web_move_form: function(form, x, y) {
    var frame = webPage.forms[form].window;
    frame.style.left = webPage.css(x);
    frame.style.top = webPage.css(y);
  },

  // Shows the form and gives the focus to its first tab stop.
  web_show_form__deps: ['$webPage'],
  web_show_form: function(form) {
    var shown = webPage.forms[form];
    shown.window.hidden = false;
    if (shown.stops.length > 0) shown.stops[0].focus();
  },

  web_hide_form__deps: ['$webPage'],
  web_hide_form: function(form) { webPage.forms[form].window.hidden = true; },

  web_remove_form__deps: ['$webPage'],
  web_remove_form: function(form) {
    webPage.forms[form].window.remove();
    webPage.forms[form] = null;
  },

  // The value of an edit or memo, as a malloc'ed UTF-8 text.
  web_value__deps: ['$webPage'],
  web_value: function(id) { return allocateUTF8(webPage.elements[id].value); },

  web_set_value__deps: ['$webPage'],
  // A memo's new text shows from its first line, the caret before it: its
  // last line ends with a line break, and a caret left after that would
  // scroll the first line out of sight.
  web_set_value: function(id, text) {
    var element = webPage.elements[id];
    element.value = UTF8ToString(text);
    if (element.tagName === 'TEXTAREA') {
      element.setSelectionRange(0, 0);
      element.scrollTop = 0;
    }
  },

  // Waits for the next event of the queue and writes its kind and target
  // to `out`.
  web_wait_event__deps: ['$webPage'],
  web_wait_event: function(out) {
    return Asyncify.handleSleep(function(wakeUp) {
      webPage.watchMainReturn();
      var deliver = function() {
        var event = webPage.queue.shift();
        HEAP32[out >> 2] = event[0];
        HEAP32[(out >> 2) + 1] = event[1];
        wakeUp();
      };
      if (webPage.queue.length > 0) {
        deliver();
      } else {
        webPage.waiter = deliver;
      }
    });
  },

  // Opens the modal error box: stop icon, caption, an empty message, OK.
  // Writes the message's room (webPage.boxRoom) to `out`; web_run_error_box
  // fills in the message.
  web_open_error_box__deps: ['$webPage'],
  web_open_error_box: function(caption, out) {
    var box = document.createElement('dialog');
    box.className = 'error-box';
    box.setAttribute('role', 'alertdialog');
    box.setAttribute('aria-labelledby', 'error-box-caption');
    box.setAttribute('aria-describedby', 'error-box-message');
    var title = document.createElement('div');
    title.className = 'title';
    title.id = 'error-box-caption';
    title.textContent = UTF8ToString(caption);
    var body = document.createElement('div');
    body.className = 'body';
    var icon = document.createElement('div');
    icon.className = 'stop-icon';
    icon.setAttribute('role', 'img');
    icon.setAttribute('aria-label', 'Error');
    var message = document.createElement('div');
    message.className = 'message';
    message.id = 'error-box-message';
    message.dir = 'ltr';
    body.append(icon, message);
    var buttons = document.createElement('div');
    buttons.className = 'buttons';
    var ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'OK';
    buttons.append(ok);
    box.append(title, body, buttons);
    document.body.append(box);
    box.showModal();
    var room = webPage.boxRoom(box, message);
    HEAP32[out >> 2] = room[0];
    HEAP32[(out >> 2) + 1] = room[1];
    webPage.errorBox = {box: box, message: message, ok: ok, font: getComputedStyle(message).font};
  },

  // The width in CSS pixels of one line of `text` in the open error box's
  // message font.
  web_error_box_text_width__deps: ['$webPage'],
  web_error_box_text_width: function(text) { return webPage.textWidth(webPage.errorBox.font, UTF8ToString(text)); },

  // Shows `lines` (joined by line breaks) as the open error box's message
  // and returns once the box is closed by OK (or Escape, which closes a box
  // with a single button).
  web_run_error_box__deps: ['$webPage'],
  web_run_error_box: function(lines) {
    var shown = webPage.errorBox, text = UTF8ToString(lines);
    webPage.errorBox = null;
    return Asyncify.handleSleep(function(wakeUp) {
      webPage.watchMainReturn();
      webPage.isolateQuoted(shown.message, text);
      shown.ok.addEventListener('click', function() { shown.box.close(); });
      // OK is the box's one control: Tab keeps the focus there.
      shown.box.addEventListener('keydown', function(event) {
        if (event.key !== 'Tab') return;
        event.preventDefault();
        shown.ok.focus();
      });
      shown.box.addEventListener('close', function() {
        shown.box.remove();
        wakeUp();
      });
      shown.ok.focus();
    });
  },
});
