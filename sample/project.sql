-- The sample assessment's project database: maps, their views, the layers each view
-- shows and how each layer is drawn. scripts/run-viewer builds aurelith.db from this
-- file and tracts.sql (written by derive-tracts.sh). Yes/no columns hold 1 or 0.

CREATE TABLE MapInfo (
  MapId INTEGER PRIMARY KEY, MapName TEXT NOT NULL, Html TEXT,
  DefaultViewId INTEGER NOT NULL, DisplayOrder INTEGER NOT NULL);

CREATE TABLE ViewInfo (
  ViewId INTEGER PRIMARY KEY, ViewName TEXT NOT NULL, Html TEXT,
  ParentViewId INTEGER NOT NULL DEFAULT 0, MapId INTEGER NOT NULL, DisplayOrder INTEGER NOT NULL);

CREATE TABLE ViewLayer (
  ViewId INTEGER NOT NULL, LayerId INTEGER NOT NULL, Visible INTEGER NOT NULL,
  PRIMARY KEY (ViewId, LayerId));

CREATE TABLE LayerInfo (
  LayerId INTEGER PRIMARY KEY, LayerName TEXT NOT NULL UNIQUE, DisplayOrder INTEGER,
  ShapeFile TEXT, ShapePath TEXT, Identifiable INTEGER, IdField TEXT, LabelField TEXT,
  HotLinkField TEXT, Html TEXT, OnLegend INTEGER, InsetLayer INTEGER,
  MaxScaleFactor REAL, MinScaleFactor REAL, SymbolType INTEGER, VisibleAtStart INTEGER,
  Symbolcolor INTEGER, SymbolSize REAL, SymbolStyle INTEGER, symbolrotation REAL,
  symbolfont TEXT, SymbolCharIndex INTEGER, OutlineColor INTEGER, SymbolBold INTEGER,
  TextSizeFactor REAL, LabelRendered INTEGER, ValueMapRendered INTEGER, ValueMapLut TEXT,
  ClassBreakRendered INTEGER, RenderFieldName TEXT, NumBreaks INTEGER);

-- Value map of the Alaska occurrences by site type (colour = red + 256 green + 65536 blue).
CREATE TABLE SiteTypeColors (color INTEGER, SITE_TYPE TEXT, Style INTEGER);
INSERT INTO SiteTypeColors VALUES
  (255, 'Mine', 0),            -- red circle
  (33023, 'Prospect', 1),      -- orange square
  (65535, 'Occurrence', 2);    -- yellow triangle

INSERT INTO MapInfo VALUES
  (1, 'Conterminous US', 'pages\conus.html', 1, 1),
  (2, 'Conterminous US deposits', 'pages\deposits.html', 11, 2),
  (3, 'Alaska', 'pages\alaska.html', 31, 3),
  (4, 'Conterminous US drawing', NULL, 41, 4);

INSERT INTO ViewInfo VALUES
  (1, 'All tracts', 'pages\conus.html', 0, 1, 1),
  (2, 'Copper', NULL, 0, 1, 2),
  (21, 'Sediment-hosted copper', 'pages\shcu.html', 2, 1, 1),
  (22, 'Porphyry copper', 'pages\pcu.html', 2, 1, 2),
  (3, 'Podiform chromite', 'pages\pcr.html', 0, 1, 3),
  (4, 'Base map', NULL, 0, 1, 4),
  (11, 'Deposits by source', 'pages\deposits.html', 0, 2, 1),
  (12, 'Type confidence', NULL, 0, 2, 2),
  (13, 'Major deposits and photographs', NULL, 0, 2, 3),
  (31, 'All tracts', 'pages\alaska.html', 0, 3, 1),
  (32, 'Gold', 'pages\akau.html', 0, 3, 2),
  (33, 'Copper', 'pages\akcu.html', 0, 3, 3),
  (41, 'Rivers and tract outlines from a drawing', NULL, 0, 4, 1);

-- Conterminous US layers (DisplayOrder ascending: later layers draw on top). State names
-- are drawn as labels of NAME, and only from half the full extent inwards.
INSERT INTO LayerInfo (LayerId, LayerName, DisplayOrder, ShapeFile, ShapePath, Identifiable,
    IdField, LabelField, Html, OnLegend, InsetLayer, MaxScaleFactor, MinScaleFactor, SymbolType,
    VisibleAtStart, Symbolcolor, SymbolSize, SymbolStyle, OutlineColor, SymbolBold,
    TextSizeFactor, LabelRendered, RenderFieldName) VALUES
  (1, 'Shaded relief', 1, 'relief_conus.tif', 'conus', 0, NULL, NULL, NULL, 1, 0, 0, 0, 4, 1, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL),
  (2, 'States', 2, 'states_conus.shp', 'conus', 1, 'STATEFP', 'NAME', NULL, 1, 1, 0, 0, 2, 1, 13882323, NULL, 1, 6316128, NULL, NULL, 0, NULL),
  (3, 'Rivers', 3, 'rivers_conus.shp', 'conus', 1, 'RIVER_ID', 'KIND', NULL, 1, 0, 0, 0, 1, 1, 14120960, 1, 0, NULL, NULL, NULL, 0, NULL),
  (4, 'Sediment-hosted copper tracts', 4, 'tracts_shcu.shp', 'conus', 1, 'TRACT', 'TRACT', 'pages\shcu.html', 1, 0, 0, 0, 2, 1, 3381759, NULL, 4, 3381759, NULL, NULL, 0, NULL),
  (5, 'Porphyry copper tracts', 5, 'tracts_pcu.shp', 'conus', 1, 'TRACT', 'TRACT', 'pages\pcu.html', 1, 0, 0, 0, 2, 1, 26265, NULL, 5, 26265, NULL, NULL, 0, NULL),
  (6, 'Podiform chromite tracts', 6, 'tracts_pcr.shp', 'conus', 1, 'TRACT', 'TRACT', 'pages\pcr.html', 1, 0, 0, 0, 2, 1, 6723891, NULL, 3, 6723891, NULL, NULL, 0, NULL),
  (7, 'Deposits', 7, 'deposits_conus.shp', 'conus', 1, 'DEP_ID', 'NAME', 'pages\deposits.html', 1, 0, 0, 0, 0, 1, 1060960, 3, 0, NULL, NULL, NULL, 0, NULL),
  (8, 'State names', 8, 'states_conus.shp', 'conus', 0, NULL, 'NAME', NULL, 1, 0, 0.5, 0, 2, 1, 4210752, NULL, 1, NULL, 1, 9, 1, 'NAME');

-- Layers of the deposits map: a value map without a look-up table, class breaks on
-- points, a character marker, a hot-link layer and a text-only layer.
INSERT INTO LayerInfo (LayerId, LayerName, DisplayOrder, ShapeFile, ShapePath, Identifiable,
    IdField, LabelField, HotLinkField, Html, OnLegend, InsetLayer, MaxScaleFactor,
    MinScaleFactor, SymbolType, VisibleAtStart, Symbolcolor, SymbolSize, SymbolStyle,
    symbolrotation, symbolfont, SymbolCharIndex, SymbolBold, TextSizeFactor,
    ValueMapRendered, ClassBreakRendered, RenderFieldName, NumBreaks) VALUES
  (11, 'Deposits by source', 11, 'deposits_conus.shp', 'conus', 1, 'DEP_ID', 'NAME', NULL, 'pages\deposits.html', 1, 0, 0, 0, 0, 1, NULL, 4, 0, NULL, NULL, NULL, NULL, NULL, 1, 0, 'SRC', NULL),
  (12, 'Deposit type confidence', 12, 'deposits_conus.shp', 'conus', 1, 'DEP_ID', 'NAME', NULL, NULL, 1, 0, 0, 0, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 1, 'DT_CONF', 4),
  (13, 'Major deposits', 13, 'major_deposits.shp', 'conus', 1, 'SITE_ID', 'NAME', NULL, 'pages\deposits.html', 1, 0, 0, 0, 0, 1, 128, 14, 4, 0, 'DejaVu Sans', 9733, NULL, NULL, 0, 0, NULL, NULL),
  (14, 'Photographs', 14, 'photo_sites.shp', 'conus', 1, 'SITE_ID', 'CAPTION', 'PHOTO', NULL, 1, 0, 0, 0, 0, 1, 16711935, 10, 1, 45, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL),
  (15, 'Tract labels', 15, 'tract_labels.shp', 'conus', 0, NULL, 'Text', NULL, NULL, 1, 0, 0.6, 0, 3, 1, 8388608, NULL, NULL, NULL, NULL, NULL, 1, 10, 0, 0, NULL, NULL);

-- Alaska layers.
INSERT INTO LayerInfo (LayerId, LayerName, DisplayOrder, ShapeFile, ShapePath, Identifiable,
    IdField, LabelField, Html, OnLegend, InsetLayer, MaxScaleFactor, MinScaleFactor, SymbolType,
    VisibleAtStart, Symbolcolor, SymbolSize, SymbolStyle, OutlineColor, SymbolBold,
    TextSizeFactor, LabelRendered, ValueMapRendered, ValueMapLut, ClassBreakRendered,
    RenderFieldName, NumBreaks) VALUES
  (31, 'Alaska shaded relief', 1, 'relief_alaska.tif', 'alaska', 0, NULL, NULL, NULL, 1, 0, 0, 0, 4, 1, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, 0, NULL, NULL),
  (32, 'Alaska', 2, 'states_alaska.shp', 'alaska', 1, 'STATEFP', 'NAME', NULL, 1, 1, 0, 0, 2, 1, 13882323, NULL, 1, 6316128, NULL, NULL, 0, 0, NULL, 0, NULL, NULL),
  (33, 'Alaska rivers', 3, 'rivers_alaska.shp', 'alaska', 1, 'RIVER_ID', 'KIND', NULL, 1, 0, 0, 0, 1, 1, 14120960, 1, 0, NULL, NULL, NULL, 0, 0, NULL, 0, NULL, NULL),
  (34, 'Gold tracts', 4, 'tracts_akau.shp', 'alaska', 1, 'TRACT', 'TRACT', 'pages\akau.html', 1, 0, 0, 0, 2, 1, 55295, NULL, 4, 55295, NULL, NULL, 0, 0, NULL, 0, NULL, NULL),
  (35, 'Copper tracts', 5, 'tracts_akcu.shp', 'alaska', 1, 'TRACT', 'TRACT', 'pages\akcu.html', 1, 0, 0, 0, 2, 1, 3381759, NULL, 5, 3381759, NULL, NULL, 0, 0, NULL, 0, NULL, NULL),
  (36, 'Occurrences by site type', 6, 'deposits_alaska.shp', 'alaska', 1, 'SITE_ID', 'NAME', 'pages\deposits.html', 1, 0, 0, 0, 0, 1, 0, 5, 0, NULL, NULL, NULL, 0, 1, 'SiteTypeColors', 0, 'SITE_TYPE', NULL),
  (37, 'Tract sizes', 7, 'tracts_akau.shp', 'alaska', 1, 'TRACT', 'TRACT', NULL, 1, 0, 0, 0, 2, 0, 0, NULL, 0, 0, NULL, NULL, 0, 0, NULL, 1, 'NDEPOSITS', 4);

-- A drawing made from the sample's own rivers and tract outlines (make-drawing.sh),
-- read through the drawing plug-in: ShapePath "[CADLine]drawings" is the folder
-- data\drawings, drawn as lines; each drawing layer ("Rivers", "Tracts") in its colour.
INSERT INTO LayerInfo (LayerId, LayerName, DisplayOrder, ShapeFile, ShapePath, Identifiable,
    IdField, LabelField, Html, OnLegend, InsetLayer, MaxScaleFactor, MinScaleFactor, SymbolType,
    VisibleAtStart, Symbolcolor, SymbolSize, SymbolStyle, ValueMapRendered, RenderFieldName)
    VALUES
  (41, 'Drawing lines', 9, 'assessment.dxf', '[CADLine]drawings', 1, 'Handle', 'Layer', NULL, 1, 0, 0, 0, 1, 1, 0, 2, 0, 1, 'Layer');

INSERT INTO ViewLayer VALUES
  -- Conterminous US: all tracts
  (1, 1, 1), (1, 2, 1), (1, 3, 1), (1, 4, 1), (1, 5, 1), (1, 6, 1), (1, 7, 1), (1, 8, 1),
  -- sediment-hosted copper
  (21, 1, 1), (21, 2, 1), (21, 3, 1), (21, 4, 1), (21, 7, 1), (21, 8, 1),
  -- porphyry copper
  (22, 1, 1), (22, 2, 1), (22, 3, 0), (22, 5, 1), (22, 7, 1), (22, 8, 1),
  -- podiform chromite
  (3, 1, 1), (3, 2, 1), (3, 6, 1), (3, 7, 1), (3, 8, 1),
  -- base map
  (4, 1, 1), (4, 2, 1), (4, 3, 1), (4, 8, 1),
  -- deposits by source
  (11, 1, 1), (11, 2, 1), (11, 11, 1), (11, 15, 0),
  -- type confidence
  (12, 1, 1), (12, 2, 1), (12, 12, 1),
  -- major deposits and photographs, with the tracts they lie in
  (13, 1, 1), (13, 2, 1), (13, 4, 1), (13, 5, 1), (13, 6, 1), (13, 13, 1), (13, 14, 1), (13, 15, 1),
  -- Alaska: all tracts
  (31, 31, 1), (31, 32, 1), (31, 33, 1), (31, 34, 1), (31, 35, 1), (31, 36, 1), (31, 37, 0),
  -- gold
  (32, 31, 1), (32, 32, 1), (32, 34, 1), (32, 36, 1), (32, 37, 0),
  -- copper
  (33, 31, 1), (33, 32, 1), (33, 33, 1), (33, 35, 1), (33, 36, 1),
  -- the drawing over the relief and the states
  (41, 1, 1), (41, 2, 1), (41, 41, 1);
