 LD ,A
 OUT (C),
