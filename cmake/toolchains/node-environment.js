// Under Node.js a program sees the process's environment, as a native one
// does (emscripten's own is a fixed default otherwise). In a browser there
// is no process environment: nothing changes.
if (typeof process === 'object' && process.env) {
  Module.preRun = (Module.preRun || []).concat(function() { Object.assign(ENV, process.env); });
}
