int Tidy(int a) { return a + 1; }
