# The font files embedded into the program (from the Debian packages fonts-inter,
# fonts-symbola and fonts-droid-fallback); name → path.
set(TARMEL_FONT_FILES
  fonts/Inter-Regular.otf /usr/share/fonts/opentype/inter/Inter-Regular.otf
  fonts/Inter-Bold.otf /usr/share/fonts/opentype/inter/Inter-Bold.otf
  fonts/Inter-Italic.otf /usr/share/fonts/opentype/inter/Inter-Italic.otf
  fonts/Symbola.ttf /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf
  fonts/DroidSansFallbackFull.ttf /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
