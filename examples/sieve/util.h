/* Numbers in columns, ten to a line. */
void print_column(unsigned n, unsigned index);
void end_columns(unsigned count);
