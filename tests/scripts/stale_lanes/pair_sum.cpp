// A pair of FLOAT added as the parts of a complex number, passed in a
// register: g++ before 14 adds the whole register, the lanes beyond the
// pair included (the stale-lanes check must name this function).
struct Pair {
  float re, im;
};

Pair pair_sum(Pair a, Pair b) { return {a.re + b.re, a.im + b.im}; }
