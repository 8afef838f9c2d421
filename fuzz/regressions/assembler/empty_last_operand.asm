 LD L,
