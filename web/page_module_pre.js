// Runs inside the module's factory, before the module is made. When the
// worker hands `suspendingCalls` (makers of wrappers for the module's read,
// write and close of a file descriptor) and the browser can suspend
// WebAssembly (JavaScript Promise Integration), those imports are wrapped
// with them: a wrapper may return a promise, which suspends the library in
// the middle of its run until the promise settles, so that the worker's
// event loop turns meanwhile (the log is read from a stream, the copy goes
// to a file). The module is then compiled and instantiated synchronously
// from the inlined binary, as without the hook.
if (Module['suspendingCalls'] && typeof WebAssembly.Suspending == 'function' &&
    typeof WebAssembly.promising == 'function') {
  Module['instantiateWasm'] = function (info, receiveInstance) {
    var imports = info['a'];
    var makers = Module['suspendingCalls'];
    var originals = {'read': _fd_read, 'write': _fd_write, 'close': _fd_close};
    for (var name in imports) {
      for (var call in originals) {
        if (imports[name] === originals[call] && makers[call]) {
          imports[name] = new WebAssembly.Suspending(makers[call](originals[call]));
        }
      }
    }
    var instance = new WebAssembly.Instance(new WebAssembly.Module(getBinary(wasmBinaryFile)), info);
    receiveInstance(instance);
    Module['suspendable'] = true;
    return instance.exports;
  };
}
