// The page's terminal and the program's runs in it. xterm.js draws what the
// program writes and turns the keys pressed into a terminal's bytes; this
// script is the rest of a terminal: its line discipline (Enter read as a line
// end, Ctrl-C and Ctrl-\ ending the program as their signals would), the
// text that on-screen keyboards compose (taken here, whole, rather than by
// xterm.js), the columns each character takes (the program's own rule), and
// the program's runs: started, ended with a status, started again.
//
// The program (src/console/platform/web.cpp) calls Module.page: pending and
// take for the bytes typed, wait for a promise that settles when there are
// some (or the terminal changed size), write, columns and forgetResize for
// the screen, editing around each line it edits, ended when it has ended.
'use strict';

(() => {
  const view = document.getElementById('terminal');
  const status = document.getElementById('status');
  const again = document.getElementById('again');

  // The keys a POSIX terminal takes for itself in key mode, and the status a
  // shell reports for a program that their signal ended: 128 + SIGINT, and
  // 128 + SIGQUIT. Ctrl-Z would stop the program for its shell; there is no
  // shell here, and the key does nothing, as at a terminal with no job
  // control.
  const signalStatus = new Map([['\x03', 130], ['\x1c', 131]]);
  const suspend = '\x1a';
  const erase = '\x7f'; // what Backspace sends, the program's erase character

  const themes = {
    light: { background: '#ffffff', foreground: '#1f1f1f', cursor: '#1f1f1f', cursorAccent: '#ffffff',
             selectionBackground: '#b3d4fc' },
    dark: { background: '#1e1e1e', foreground: '#e3e3e3', cursor: '#e3e3e3', cursorAccent: '#1e1e1e',
            selectionBackground: '#264f78' },
  };
  const darkScheme = window.matchMedia('(prefers-color-scheme: dark)');
  const theme = () => (darkScheme.matches ? themes.dark : themes.light);

  const term = new Terminal({
    allowProposedApi: true, // for term.unicode
    convertEol: true, // a line end starts the next line at its left edge, as a terminal's output does
    screenReaderMode: true,
    cursorBlink: false,
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace',
    fontSize: window.matchMedia('(max-width: 600px)').matches ? 13 : 15,
    scrollback: 2000,
    theme: theme(),
  });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  darkScheme.addEventListener('change', () => { term.options.theme = theme(); });

  // The columns a character takes. The program's line editor takes only
  // characters of one column, and counts each as one: which those are is the
  // program's own rule, asked of the program and kept. It draws no other
  // character but the echo of a key at its "press any key" prompt, which
  // takes none if it joins the character before (a control, a mark, a
  // format character, a Hangul vowel or final) and two otherwise (the wide
  // characters of East Asian scripts and of emoji). Until a run has started
  // nothing is drawn.
  let oneColumn = null;
  const joins = /[\p{Cc}\p{Mn}\p{Me}\p{Cf}\u1160-\u11ff\ud7b0-\ud7ff]/u;
  const widths = new Map();
  const columns = (codePoint) => {
    if (codePoint >= 0x20 && codePoint < 0x7f) {
      return 1;
    }
    let width = widths.get(codePoint);
    if (width === undefined) {
      if (oneColumn === null) {
        return 1;
      }
      width = oneColumn(codePoint) ? 1 : joins.test(String.fromCodePoint(codePoint)) ? 0 : 2;
      widths.set(codePoint, width);
    }
    return width;
  };
  term.unicode.register({
    version: 'compound',
    wcwidth: columns,
    // As xterm.js's own tables join a character of no width to the one
    // before it: its properties are (width << 1) | joins.
    charProperties(codePoint, preceding) {
      let width = columns(codePoint);
      let joins = width === 0 && preceding !== 0;
      if (joins) {
        const before = (preceding >> 1) & 3;
        if (before === 0) {
          joins = false;
        } else if (before > width) {
          width = before;
        }
      }
      return (width << 1) | (joins ? 1 : 0);
    },
  });
  term.unicode.activeVersion = 'compound';

  term.open(view);
  fit.fit();
  const textarea = term.textarea;
  textarea.setAttribute('autocomplete', 'off'); // no suggestions to pick from

  // Bytes typed and not read yet, in order.
  class ByteQueue {
    constructor() { this.bytes = []; this.head = 0; }
    get length() { return this.bytes.length - this.head; }
    push(bytes) { for (const b of bytes) this.bytes.push(b); }
    take(most) {
      const n = Math.min(most, this.length);
      const taken = Uint8Array.from(this.bytes.slice(this.head, this.head + n));
      this.head += n;
      if (this.head > 4096 && this.head * 2 > this.bytes.length) {
        this.bytes = this.bytes.slice(this.head);
        this.head = 0;
      }
      return taken;
    }
  }

  // One run of the program: what it has not read yet, the read that waits,
  // whether the terminal changed size, and how it ended.
  let run = null;
  let writing = 0; // writes the terminal has not drawn yet
  let lastInputAt = 0;

  function settle(current, value) {
    const waiter = current.waiter;
    if (waiter !== null) {
      current.waiter = null;
      clearTimeout(waiter.timer);
      waiter.resolve(value);
    }
  }

  function finish(current, code) {
    if (current.status !== null) {
      return;
    }
    current.status = code;
    current.waiter = null; // never settled: the run is over
    status.textContent = `The program has ended with status ${code}. Press Enter, or Start again, to run it again.`;
    again.hidden = false;
  }

  function pageFor(current) {
    const encoder = new TextEncoder();
    return {
      pending: () => current.queue.length,
      take: (most) => current.queue.take(most),
      write(bytes) {
        if (current === run && current.status === null) {
          writing += 1;
          term.write(bytes, () => { writing -= 1; });
        }
      },
      columns: () => term.cols,
      forgetResize() { current.resized = false; },
      wait(milliseconds, forResize) {
        if (current.queue.length > 0) {
          return 1;
        }
        if (forResize && current.resized) {
          current.resized = false;
          return 0;
        }
        return new Promise((resolve) => {
          const waiter = { resolve, forResize, timer: null };
          if (milliseconds >= 0) {
            waiter.timer = setTimeout(() => { if (current.waiter === waiter) settle(current, 0); }, milliseconds);
          }
          current.waiter = waiter;
        });
      },
      editing(on) { current.editing = on !== 0; },
      ended(code) { finish(current, code); },
      encoder,
    };
  }

  function start() {
    const current = { queue: new ByteQueue(), waiter: null, resized: false, editing: false, status: null };
    run = current;
    status.textContent = '';
    again.hidden = true;
    term.reset();
    current.page = pageFor(current);
    compound_program({
      page: current.page,
      onRuntimeInitialized() {
        // The newest run's, so that an ended run's memory can go.
        oneColumn = this._compound_one_column;
      },
    });
    term.focus();
  }

  // What the terminal sends, through its line discipline, to the run.
  function send(text) {
    const current = run;
    if (current.status !== null) {
      if (text.includes('\r')) {
        start();
      }
      return;
    }
    let kept = '';
    for (const c of text) {
      if (signalStatus.has(c)) {
        // The signal: keys typed ahead are dropped with the program.
        finish(current, signalStatus.get(c));
        return;
      }
      if (c !== suspend) {
        kept += c === '\r' ? '\n' : c;
      }
    }
    if (kept !== '') {
      current.queue.push(current.page.encoder.encode(kept));
      lastInputAt = performance.now();
      settle(current, 1);
    }
  }

  // Keys, as xterm.js turns them into bytes, from their keydown or their
  // keypress. A key it has turned into bytes does nothing else: xterm.js
  // leaves some such keys to the browser too (all, in screen-reader mode),
  // which would type them into its text field a second time.
  let inKey = false;
  let keyGaveBytes = false;
  term.onData((data) => {
    if (inKey) {
      keyGaveBytes = true;
    }
    send(data);
  });
  // Shift-Tab leaves the terminal, so that the keyboard alone can reach the
  // rest of the page (the program has no use for it); and so does Tab once
  // the program has ended.
  term.attachCustomKeyEventHandler((ev) => !(ev.key === 'Tab' && (ev.shiftKey || run.status !== null)));

  // What an input method or an on-screen keyboard types goes through the
  // terminal's text field as composition and input events; xterm.js's own
  // handling of them loses or doubles characters. They are taken here, before
  // xterm.js sees them: what the field holds is followed, and each change is
  // sent as the keys that make it (Backspaces, then the new text), so that a
  // word composed, corrected and committed reaches the program once. The
  // field is emptied after each change that ends a composition, so that
  // nothing typed before can be composed again.
  let composing = false;
  let sent = ''; // what the program has been sent of the field's text
  const takes = (c) => c >= ' ' && c !== erase && columns(c.codePointAt(0)) === 1;
  function typed(text) {
    send(text.replace(/\n/g, '\r'));
  }
  function follow(value) {
    const before = Array.from(sent);
    const after = Array.from(value);
    let same = 0;
    while (same < before.length && same < after.length && before[same] === after[same]) {
      same += 1;
    }
    sent = value;
    typed(erase.repeat(before.slice(same).filter(takes).length) + after.slice(same).join(''));
  }
  function emptyField() {
    if (!composing) {
      textarea.value = '';
      sent = '';
    }
  }
  const fromField = (ev) => {
    if (ev.target !== textarea) {
      return false;
    }
    ev.stopPropagation(); // not for xterm.js
    return true;
  };
  for (const type of ['keydown', 'keypress']) {
    view.addEventListener(type, (ev) => {
      if (ev.target !== textarea) {
        return;
      }
      if (ev.isComposing || ev.keyCode === 229) {
        // The input method's: its input events say what it typed.
        ev.stopPropagation();
        return;
      }
      inKey = true;
      keyGaveBytes = false;
    }, true);
    view.addEventListener(type, (ev) => {
      if (inKey && keyGaveBytes) {
        ev.preventDefault();
      }
      inKey = false;
    });
  }
  view.addEventListener('compositionstart', (ev) => {
    if (fromField(ev)) {
      composing = true;
    }
  }, true);
  view.addEventListener('compositionupdate', fromField, true);
  view.addEventListener('compositionend', (ev) => {
    if (fromField(ev)) {
      composing = false;
      follow(textarea.value);
      setTimeout(emptyField, 0);
    }
  }, true);
  view.addEventListener('beforeinput', (ev) => {
    if (!fromField(ev) || composing || ev.isComposing || !ev.cancelable) {
      return; // the input event that follows says what changed
    }
    // Nothing reaches the field: each change is a key.
    ev.preventDefault();
    switch (ev.inputType) {
      case 'insertText':
        typed(ev.data || '');
        break;
      case 'insertLineBreak':
      case 'insertParagraph':
        send('\r');
        break;
      case 'deleteContentBackward':
        send(erase);
        break;
      case 'deleteWordBackward':
        send('\x17');
        break;
      case 'deleteContentForward':
        send('\x1b[3~');
        break;
      default:
        break; // a paste is xterm.js's; the rest means nothing to a terminal
    }
  }, true);
  view.addEventListener('input', (ev) => {
    if (!fromField(ev)) {
      return;
    }
    const value = textarea.value;
    if (ev.inputType === 'deleteContentBackward' && value === sent) {
      send(erase); // Backspace in an empty field
    } else {
      follow(value);
    }
    if (!composing && !ev.isComposing) {
      setTimeout(emptyField, 0);
    }
  }, true);

  // A tap or a click anywhere on the terminal gives it the keyboard; on a
  // phone, that brings up the on-screen keyboard.
  view.addEventListener('pointerup', () => term.focus());
  again.addEventListener('click', start);

  // The terminal's size follows the page's; the program's line editor hears
  // of it as a POSIX program hears of a window's new size.
  new ResizeObserver(() => fit.fit()).observe(view);
  term.onResize(() => {
    if (run !== null && run.status === null) {
      run.resized = true;
      if (run.waiter !== null && run.waiter.forResize) {
        run.resized = false;
        settle(run, 0);
      }
    }
  });

  // For scripts and tests: the terminal, and the state of the run.
  window.compound = {
    terminal: term,
    get status() { return run.status; },
    get editing() { return run.editing; },
    get lastInputAt() { return lastInputAt; },
    // The program waits for a key with no time limit, or has ended, and all
    // it wrote is in the terminal.
    get idle() {
      const waiting = run.waiter !== null && run.waiter.timer === null && run.queue.length === 0;
      return writing === 0 && (run.status !== null || waiting);
    },
  };

  start();
})();
