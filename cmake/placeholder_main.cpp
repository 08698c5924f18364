// Stands in for a program whose entry point does not exist yet.
int main() { return 0; }
