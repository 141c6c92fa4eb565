// What the page fetches and how it tells the reader so: until the first frame the
// picture area says "Loading..." with the bytes done and the total (index.js and
// index.wasm, whose sizes the build writes into index.html); the program is fetched
// here (Module.instantiateWasm) rather than by emscripten, to count its bytes. The
// articles come after the first frame, as one package (index.data, described by the
// build's Module.kvt8Magazine): their files are made at once at their sizes, and each
// is filled as soon as its bytes are in, so that a read of an article still on its
// way waits for it (page_files.cpp), and the viewer's white border shows meanwhile.
// A fetch that fails, comes back short or stalls (no byte for kStallMs) shows one
// sentence naming what failed and a "Try again" button, which fetches it again. An
// article package that fails in the background is told only once an article waits
// for it, and is then fetched again at once.
//
// The single file has all of it inside: nothing to fetch, no sizes.
//
// Everything runs on the page's one thread. whenFileReady is called from compiled
// code; what it is given to call back is called only from the browser's event loop.
Module.kvt8Loading = (() => {
  'use strict';
  const kvt8 = (window.kvt8 = window.kvt8 || {});
  const kStallMs = 15000;
  const sizes = kvt8.loadSizes || null;
  // Module.kvt8Magazine's script may come after this one: it is read before main.
  let magazine = null;
  const loading = (kvt8.loading = { done: 0, total: 0, failed: null, articlesIn: true });

  function element(id) { return document.getElementById(id); }
  function kilobytes(bytes) { return Math.round(bytes / 1024) + ' KB'; }

  let retry = null;  // fetches what failed again
  function say(text, failed) {
    const box = element('loading'), line = element('loading-text'), button = element('try-again');
    if (!box || !line) return;
    box.hidden = false;
    line.textContent = text;
    if (button) button.hidden = !failed;
  }
  function quiet() {
    const box = element('loading');
    if (box) box.hidden = true;
  }
  function fail(sentence, again) {
    loading.failed = sentence;
    retry = again;
    say(sentence, true);
  }
  const button = element('try-again');
  if (button) {
    button.addEventListener('click', () => {
      const again = retry;
      retry = null;
      loading.failed = null;
      if (again) again();
    });
  }

  // Why a fetch failed, as the end of a sentence.
  class LoadError extends Error {}

  // Fetches `url`, which the build made `expectedBytes` long, calling
  // `progress(bytesSoFar)` as they come; resolves to its bytes, or rejects with a
  // LoadError saying why not: the server's status, a connection lost, a body cut
  // short or longer than it should be, or no byte for kStallMs.
  function fetchCounting(url, expectedBytes, progress) {
    const controller = new AbortController();
    let stalled = false, responded = false, timer = null;
    const watch = () => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        stalled = true;
        controller.abort();
      }, kStallMs);
    };
    const bytes = new Uint8Array(expectedBytes);
    let received = 0;
    watch();
    const why = (error) => {
      if (error instanceof LoadError) return error;
      if (stalled) return new LoadError('it stopped arriving');
      if (responded) return new LoadError('it was cut short');
      return new LoadError('the connection failed');
    };
    const readAll = (response) => {
      responded = true;
      if (!response.ok) {
        throw new LoadError('the server answered ' + response.status +
                            (response.statusText ? ' ' + response.statusText : ''));
      }
      const reader = response.body.getReader();
      const next = () => reader.read().then((chunk) => {
        if (chunk.done) return bytes;
        watch();
        if (received + chunk.value.length > expectedBytes) {
          throw new LoadError('it was longer than the page was built with');
        }
        bytes.set(chunk.value, received);
        received += chunk.value.length;
        progress(received, bytes);
        return next();
      });
      return next();
    };
    return fetch(url, { signal: controller.signal, credentials: 'same-origin' })
        .then(readAll)
        .then((all) => {
          if (received < expectedBytes) throw new LoadError('it was cut short');
          return all;
        })
        .catch((error) => { throw why(error); })
        .finally(() => { if (timer !== null) clearTimeout(timer); });
  }

  // --- The program ---

  function showProgress(done) {
    loading.done = done;
    if (kvt8.framesDrawn > 0) return;
    say('Loading... ' + kilobytes(done) + ' of ' + kilobytes(loading.total), false);
  }

  function loadProgram(imports, receiveInstance) {
    const scriptBytes = sizes['index.js'];
    loading.total = scriptBytes + sizes['index.wasm'];
    showProgress(scriptBytes);
    const what = 'The program, index.wasm, could not be ';
    fetchCounting(locateFile('index.wasm'), sizes['index.wasm'],
                  (received) => showProgress(scriptBytes + received))
        .then((bytes) => WebAssembly.instantiate(bytes, imports).catch((error) => {
          throw new LoadError('started: ' + error.message);
        }))
        .then((result) => receiveInstance(result.instance, result.module))
        .catch((error) => {
          const sentence = error instanceof LoadError && error.message.startsWith('started: ')
              ? what + error.message + '.' : what + 'loaded: ' + error.message + '.';
          fail(sentence, () => loadProgram(imports, receiveInstance));
        });
  }

  if (sizes && typeof fetch === 'function') {
    Module.instantiateWasm = (imports, receiveInstance) => {
      loadProgram(imports, receiveInstance);
      return {};  // the instance comes later, through receiveInstance
    };
  }

  // --- The articles ---

  const articles = [];            // { path, start, bytes, node, in, waiting: [] }
  const byNode = new Map();
  let fetching = false;

  function makeFiles() {
    magazine = Module.kvt8Magazine || null;
    if (!magazine) return;
    loading.articlesIn = false;
    FS.mkdirTree(magazine.folder);
    let start = 0;
    for (const entry of magazine.files) {
      const path = magazine.folder + '/' + entry[0];
      // At its size at once (the program takes the size when it opens the file);
      // the bytes follow.
      FS.writeFile(path, new Uint8Array(entry[1]), { canOwn: true });
      const article = { path: path, start: start, bytes: entry[1], node: FS.lookupPath(path).node,
                        in: false, waiting: [] };
      articles.push(article);
      byNode.set(article.node, article);
      start += entry[1];
    }
    loading.articlesBytes = start;
  }
  Module.preRun = [].concat(Module.preRun || [], makeFiles);

  function waiters() { return articles.some((article) => article.waiting.length > 0); }

  function arrived(article, package_) {
    article.in = true;
    FS.writeFile(article.path, package_.subarray(article.start, article.start + article.bytes),
                 { canOwn: true });
    const waiting = article.waiting;
    article.waiting = [];
    for (const done of waiting) setTimeout(done, 0);
  }

  function fetchArticles() {
    if (!magazine || fetching || loading.articlesIn) return;
    fetching = true;
    let next = 0;  // the first article not yet handed over
    fetchCounting(locateFile(magazine.package), loading.articlesBytes, (received, package_) => {
      while (next < articles.length && articles[next].start + articles[next].bytes <= received) {
        if (!articles[next].in) arrived(articles[next], package_);
        next++;
      }
    }).then((package_) => {
      for (const article of articles) if (!article.in) arrived(article, package_);
      fetching = false;
      loading.articlesIn = true;
      if (!loading.failed) quiet();
    }).catch((error) => {
      fetching = false;
      if (waiters()) failArticles(error.message);
    });
  }

  function failArticles(reason) {
    fail('The articles, index.data, could not be loaded: ' + reason + '.', () => {
      say('Loading the articles...', false);
      fetchArticles();
    });
  }

  return {
    // The first frame is on the canvas: the message goes, the articles come.
    firstFrame() {
      if (!loading.failed) quiet();
      fetchArticles();
    },
    // Calls `done` once the file open as `descriptor` holds all its bytes: at once
    // for anything but an article still on its way.
    whenFileReady(descriptor, done) {
      const stream = FS.getStream(descriptor);
      const article = stream && byNode.get(stream.node);
      if (!article || article.in) {
        done();
        return;
      }
      article.waiting.push(done);
      // Not on its way (not yet, or its fetch failed in the background): now.
      if (!fetching) fetchArticles();
    },
  };
})();
