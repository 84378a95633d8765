// Entry point of TALVIREN.
int main() { return 0; }
