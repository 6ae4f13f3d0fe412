// Appended to demo3d.js. main sleeps through asyncify, so callMain returns at
// its first wait; this gives the page main's status when it really returns.
Module['mainStatus'] = function (first) {
  return Asyncify.currData ? Asyncify.whenDone() : Promise.resolve(first);
};
