/* Added to ld's default script for the stub: its base relocations go in front of its resources. mksfx writes the
   resource section anew for every installer and can only let it grow while it is the image's last section. */
SECTIONS
{
  .reloc BLOCK(__section_alignment__) : { *(.reloc) }
}
INSERT BEFORE .rsrc;
