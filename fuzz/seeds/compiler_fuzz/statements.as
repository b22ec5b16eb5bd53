var a = [1, 2, "three"];
for (var i = 0; i < a.length; i++) { if (a[i] == 2) continue; trace(a[i]); }
var o = {k: 1, m: "v"};
for (var k in o) trace(k + "=" + o[k]);
switch (a.length) { case 3: trace("three"); break; default: trace("?"); }
function f(n) { return n <= 1 ? 1 : n * f(n - 1); }
trace(f(5) >>> 1);
