// The page side of the web backend (web_backend.cpp): it makes the page
// elements of forms and controls where the C++ layout puts them, measures
// text, shows the modal error box, and hands each of the user's events to
// the C++ function exported for it. It decides no layout and runs no
// handler itself. Two things are the page's own, as a window manager's
// are: the zoom that fits the main window to a phone's narrow viewport, and
// dragging a window or the box by its title bar.
//
// Coordinates passed in and out are device pixels (CSS pixels times
// devicePixelRatio), as the layout computes them for 96 x devicePixelRatio
// DPI; elements are placed in CSS pixels of the desktop, which the zoom
// scales.

mergeInto(LibraryManager.library, {
  $webPage__deps: ['$callUserCallback', 'malloc'],
  $webPage__postset: 'webPage.start();',
  $webPage: {
    elements: [],   // by element id; null once removed
    owners: [],     // each element's form, by element id
    forms: [],      // by form id: {window, client, width, height, stops, extents, everShown}
    mainForm: null,  // the form that owns the page, which the zoom fits
    zoom: 1,        // the desktop's and the error box's scale
    margin: 8,      // CSS pixels kept free around a window fitted to the viewport
    fingerHeight: 44,  // CSS pixels a control needs to be touched with a finger

    start: function() {
      webPage.fitZoom();
      window.addEventListener('languagechange', function() { webPage.call(_web_settings_changed); });
      window.addEventListener('resize', function() {
        webPage.fitZoom();
        webPage.call(_web_viewport_changed);
      });
    },

    // Calls the exported C++ function `handler` for an event, as the
    // runtime calls back into the program (the program ends there when
    // nothing holds it any longer).
    call: function(handler, argument) {
      callUserCallback(function() { handler(argument); });
    },

    add: function(element, form) {
      webPage.owners.push(form);
      return webPage.elements.push(element) - 1;
    },

    // A malloc'ed UTF-8 copy of `text`, NULs included; its length in bytes
    // goes to `length` when given. 0 when out of memory.
    copyText: function(text, length) {
      var size = lengthBytesUTF8(text) + 1;
      var bytes = _malloc(size);
      if (bytes === 0) return 0;
      stringToUTF8(text, bytes, size);
      if (length) HEAP32[length >> 2] = size - 1;
      return bytes;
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

    // The desktop's scale for the main window in this viewport. A viewport
    // that cannot hold the window shrinks it to fit; one narrower than the
    // window at finger size (its smallest control fingerHeight tall), a
    // phone's, widens it to its width, margins kept, where its height
    // allows; any other shows it at its own size.
    fitZoom: function() {
      webPage.zoom = webPage.mainForm ? webPage.zoomFor(webPage.mainForm) : 1;
      var desktop = document.getElementById('desktop');
      desktop.style.scale = String(webPage.zoom);
      desktop.style.width = window.innerWidth / webPage.zoom + 'px';
      desktop.style.height = window.innerHeight / webPage.zoom + 'px';
      document.documentElement.style.setProperty('--zoom', String(webPage.zoom));
    },

    // The zoom of fitZoom for `form`, from the sizes its styles give and its
    // frame's extents, so that nothing is laid out for it: its controls are
    // laid out once, when they are shown.
    zoomFor: function(form) {
      var extents = webPage.extents(form);
      var width = form.width + extents[0] + extents[2], height = form.height + extents[1] + extents[3];
      var smallest = Infinity;
      form.stops.forEach(function(control) {
        var controlHeight = parseFloat(control.style.height);
        if (!control.hidden && controlHeight > 0) smallest = Math.min(smallest, controlHeight);
      });
      var roomWidth = window.innerWidth - 2 * webPage.margin, roomHeight = window.innerHeight - 2 * webPage.margin;
      var toWidth = roomWidth / width, toHeight = roomHeight / height;
      var fingerZoom = smallest < Infinity ? webPage.fingerHeight / smallest : 1;
      if (toWidth < 1 || toHeight < 1) return Math.min(toWidth, toHeight);
      if (width * fingerZoom + 2 * webPage.margin > window.innerWidth && toWidth <= toHeight) return toWidth;
      return 1;
    },

    // The extents of `form`'s frame around its client area (left, top,
    // right, bottom) in CSS pixels of the desktop. They never change (the
    // title bar and the borders are fixed), so the frame is measured once.
    extents: function(form) {
      if (form.extents) return form.extents;
      var frame = form.window, wasHidden = frame.hidden;
      frame.hidden = false;  // a hidden element has no size to measure
      var outer = frame.getBoundingClientRect(), inner = form.client.getBoundingClientRect();
      frame.hidden = wasHidden;
      var zoom = webPage.zoom;
      form.extents = [(inner.left - outer.left) / zoom, (inner.top - outer.top) / zoom,
                      (outer.right - inner.right) / zoom, (outer.bottom - inner.bottom) / zoom];
      return form.extents;
    },

    // Lets the pointer (mouse, pen or touch) drag `target` by `handle`,
    // within the viewport. At a press, `begin()` gives the function that
    // moves the target by the pointer's offset from the press in CSS pixels
    // of the viewport; a press on a button of the handle is the button's.
    draggable: function(handle, target, begin) {
      handle.addEventListener('pointerdown', function(down) {
        if (down.button !== 0 || down.target.closest('button')) return;
        down.preventDefault();  // the focus stays where it is, and no text is selected
        handle.setPointerCapture(down.pointerId);
        var start = target.getBoundingClientRect(), moveBy = begin();
        // Left and top win where the target is larger than the viewport.
        var clamp = function(offset, low, high) { return Math.max(Math.min(offset, high), low); };
        var follow = function(move) {
          moveBy(clamp(move.clientX - down.clientX, -start.left, window.innerWidth - start.right),
                 clamp(move.clientY - down.clientY, -start.top, window.innerHeight - start.bottom));
        };
        var end = function() {
          handle.removeEventListener('pointermove', follow);
          handle.removeEventListener('pointerup', end);
          handle.removeEventListener('pointercancel', end);
        };
        handle.addEventListener('pointermove', follow);
        handle.addEventListener('pointerup', end);
        handle.addEventListener('pointercancel', end);
      });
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

    // A new control element of `tag` and `className` on the client area of
    // `form`, out of the tab order until it is given a stop. Returns its id.
    control: function(form, tag, className) {
      var element = document.createElement(tag);
      element.className = className;
      element.tabIndex = -1;
      webPage.forms[form].client.append(element);
      return webPage.add(element, webPage.forms[form]);
    },

    // The room of the open error box's message, in CSS pixels of the box:
    // [width, lines]. The width is the message's at the box's widest (a
    // block wider than any box stretches it there); the lines are as many
    // as leave room for the rest of the box in the zoomed viewport, at
    // least 1.
    boxRoom: function(box, message) {
      var size = function(element) {
        var bounds = element.getBoundingClientRect();
        return {width: bounds.width / webPage.zoom, height: bounds.height / webPage.zoom};
      };
      var wide = document.createElement('div');
      wide.style.width = '100000px';
      message.replaceChildren(wide);
      var width = Math.floor(size(message).width);
      message.textContent = 'x';
      var oneLine = size(box).height, messageHeight = size(message).height;
      message.textContent = 'x\nx';
      var lineHeight = size(message).height - messageHeight;
      message.textContent = '';
      var viewportHeight = window.innerHeight / webPage.zoom;
      var lines = Math.floor((viewportHeight - 2 * webPage.margin - oneLine + lineHeight) / lineHeight);
      return [width, Math.max(1, lines)];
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
    return webPage.copyText(symbol);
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
    return webPage.copyText(path.slice(path.lastIndexOf('/') + 1));
  },

  web_set_icon__deps: ['$webPage'],
  // The browser encodes base64 natively where it can.
  web_set_icon: function(bytes, size) {
    var png = HEAPU8.subarray(bytes, bytes + size), base64;
    if (png.toBase64) {
      base64 = png.toBase64();
    } else {
      var binary = '';
      for (var i = 0; i < size; ++i) binary += String.fromCharCode(png[i]);
      base64 = btoa(binary);
    }
    var link = document.querySelector('link[rel="icon"]');
    link.type = 'image/png';
    link.href = 'data:image/png;base64,' + base64;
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

    var form = {window: frame, client: client, width: width / window.devicePixelRatio,
                height: height / window.devicePixelRatio, stops: [], extents: null, everShown: false};
    var id = webPage.forms.push(form) - 1;
    if (ownsPage) {
      document.title = text;
      webPage.mainForm = form;
    }
    close.addEventListener('click', function() { webPage.call(_web_close_requested, id); });
    webPage.draggable(title, frame, function() {
      var left = parseFloat(frame.style.left) || 0, top = parseFloat(frame.style.top) || 0, zoom = webPage.zoom;
      return function(x, y) {
        frame.style.left = left + x / zoom + 'px';
        frame.style.top = top + y / zoom + 'px';
      };
    });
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

  // The controls, one function a kind, each returning the element id;
  // web_place_control puts them in place.
  web_create_button__deps: ['$webPage'],
  web_create_button: function(form, caption) {
    var id = webPage.control(form, 'button', 'button');
    var element = webPage.elements[id];
    element.type = 'button';
    element.textContent = UTF8ToString(caption);
    element.addEventListener('click', function() { webPage.call(_web_clicked, id); });
    return id;
  },

  web_create_edit__deps: ['$webPage'],
  web_create_edit: function(form, text) {
    var id = webPage.control(form, 'input', 'edit');
    var element = webPage.elements[id];
    element.type = 'text';
    element.spellcheck = false;
    element.autocomplete = 'off';
    element.value = UTF8ToString(text);
    element.addEventListener('paste', function(event) { webPage.keepFirstLine(event, event.clipboardData); });
    element.addEventListener('drop', function(event) { webPage.keepFirstLine(event, event.dataTransfer); });
    return id;
  },

  web_create_label__deps: ['$webPage'],
  web_create_label: function(form, caption) {
    var id = webPage.control(form, 'span', 'label');
    webPage.elements[id].textContent = UTF8ToString(caption);
    return id;
  },

  web_create_memo__deps: ['$webPage'],
  web_create_memo: function(form, wordWrap) {
    var id = webPage.control(form, 'textarea', 'memo');
    var element = webPage.elements[id];
    element.spellcheck = false;
    element.wrap = wordWrap ? 'soft' : 'off';
    return id;
  },

  // Names the control (data-name, and its accessible name when given),
  // shows or hides it and puts it at the given client pixels.
  web_place_control__deps: ['$webPage'],
  web_place_control: function(id, name, accessibleName, left, top, width, height, visible) {
    var element = webPage.elements[id];
    element.dataset.name = UTF8ToString(name);
    var label = UTF8ToString(accessibleName);
    if (label) element.setAttribute('aria-label', label);
    element.hidden = !visible;
    element.style.left = webPage.css(left);
    element.style.top = webPage.css(top);
    element.style.width = webPage.css(width);
    element.style.height = webPage.css(height);
  },

  web_remove_element__deps: ['$webPage'],
  web_remove_element: function(id) {
    webPage.elements[id].remove();
    webPage.elements[id] = null;
    webPage.owners[id] = null;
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

  // Fits the zoom to the viewport, then writes the frame's extents (left,
  // top, right, bottom) and the zoomed viewport's size (width, height), in
  // device pixels of the desktop, to `out`.
  web_frame_and_viewport__deps: ['$webPage'],
  web_frame_and_viewport: function(form, out) {
    var extents = webPage.extents(webPage.forms[form]);
    webPage.fitZoom();
    var values = extents.concat([window.innerWidth / webPage.zoom, window.innerHeight / webPage.zoom]);
    for (var i = 0; i < values.length; ++i) HEAP32[(out >> 2) + i] = Math.round(values[i] * window.devicePixelRatio);
  },

  web_move_form__deps: ['$webPage'],
  web_move_form: function(form, x, y) {
    var frame = webPage.forms[form].window;
    frame.style.left = webPage.css(x);
    frame.style.top = webPage.css(y);
  },

  // Shows the form, the zoom fitted, and gives the focus to its first tab
  // stop. The main form's showing is marked in the page's performance
  // timeline as "window takes input": from there its controls and their
  // handlers are in place and the focus is in it.
  web_show_form__deps: ['$webPage'],
  web_show_form: function(form) {
    var shown = webPage.forms[form];
    webPage.fitZoom();
    shown.window.hidden = false;
    shown.everShown = true;
    if (shown.stops.length > 0) shown.stops[0].focus();
    if (shown === webPage.mainForm) performance.mark('window takes input');
  },

  web_hide_form__deps: ['$webPage'],
  web_hide_form: function(form) { webPage.forms[form].window.hidden = true; },

  web_remove_form__deps: ['$webPage'],
  web_remove_form: function(form) {
    webPage.forms[form].window.remove();
    if (webPage.forms[form] === webPage.mainForm) webPage.mainForm = null;
    webPage.forms[form] = null;
  },

  // The whole value of an edit or memo, NULs included, as a malloc'ed
  // UTF-8 text; its length in bytes goes to `length`.
  web_value__deps: ['$webPage'],
  web_value: function(id, length) { return webPage.copyText(webPage.elements[id].value, length); },

  web_set_value__deps: ['$webPage'],
  // A memo's new text shows from its first line, the caret before it: its
  // last line ends with a line break, and a caret left after that would
  // scroll the first line out of sight. Only a memo that has been shown can
  // have been scrolled, and only there is the scroll undone: setting it
  // lays the page out.
  web_set_value: function(id, text) {
    var element = webPage.elements[id];
    element.value = UTF8ToString(text);
    if (element.tagName === 'TEXTAREA') {
      element.setSelectionRange(0, 0);
      if (webPage.owners[id].everShown) element.scrollTop = 0;
    }
  },

  // The program is kept running (its runtime alive) from each hold to its
  // release; when the last is released, the program ends with the status
  // main returned or exit gave.
  web_hold_program__deps: ['$runtimeKeepalivePush'],
  web_hold_program: function() { runtimeKeepalivePush(); },
  web_release_program__deps: ['$runtimeKeepalivePop'],
  web_release_program: function() { runtimeKeepalivePop(); },

  // Opens the modal error box: stop icon, caption, an empty message, OK.
  // Writes the message's room (webPage.boxRoom) to `out`; the message goes
  // in by web_error_box_add. OK (or Escape, which closes a box with a
  // single button) closes the box, and the program hears of it by
  // web_error_box_closed.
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
    webPage.errorBox = {message: message, font: getComputedStyle(message).font};

    ok.addEventListener('click', function() { box.close(); });
    // OK is the box's one control: Tab keeps the focus there.
    box.addEventListener('keydown', function(event) {
      if (event.key !== 'Tab') return;
      event.preventDefault();
      ok.focus();
    });
    box.addEventListener('close', function() {
      box.remove();
      webPage.call(_web_error_box_closed);
    });
    var offset = [0, 0];  // where the box was dragged from its centred place
    webPage.draggable(title, box, function() {
      var from = offset;
      return function(x, y) {
        offset = [from[0] + x, from[1] + y];
        box.style.translate = offset[0] + 'px ' + offset[1] + 'px';
      };
    });
    ok.focus();
  },

  // The width in CSS pixels of one line of `text` in the open error box's
  // message font.
  web_error_box_text_width__deps: ['$webPage'],
  web_error_box_text_width: function(text) { return webPage.textWidth(webPage.errorBox.font, UTF8ToString(text)); },

  // Adds `text` to the open error box's message; a quoted text goes in an
  // isolate of its own reading direction (a bdi).
  web_error_box_add__deps: ['$webPage'],
  web_error_box_add: function(text, quoted) {
    var content = UTF8ToString(text);
    if (quoted) {
      var isolate = document.createElement('bdi');
      isolate.textContent = content;
      webPage.errorBox.message.append(isolate);
    } else {
      webPage.errorBox.message.append(content);
    }
  },
});
