/* Returns the constant 42, giving the probe a known value to check. */
int probeAnswer(void) { return 42; }
